/*
 * Turns the text of turn events into integers or nonce bytes, strictly: content that is not a
 * string, or departs from the expected form in any character, yields nothing instead of a partial
 * result.
 */
#include "server/realtime/TurnEventContent.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "rules/DiceProof.h"

namespace tiravel::server {

std::optional<std::vector<int>> TurnEventFields(const EventContent& content, std::size_t count) {
    const auto* text = std::get_if<std::string>(&content);
    if (text == nullptr) {
        return std::nullopt;
    }
    std::vector<int> fields;
    // Stops after one field more than `count`, enough to know there are too many without reading a
    // long text to its end.
    for (std::size_t begin = 0; fields.size() <= count;) {
        const std::size_t end = std::min(text->find(';', begin), text->size());
        int value = 0;
        const auto [stop, error] = std::from_chars(text->data() + begin, text->data() + end, value);
        // Rejects an empty field, a value beyond int and trailing characters: "3x" stops at the x,
        // before `end`. A minus sign is accepted, so callers must check ranges.
        if (end == begin || error != std::errc{} || stop != text->data() + end) {
            return std::nullopt;
        }
        fields.push_back(value);
        if (end == text->size()) {
            break;
        }
        // With "5;12", `begin` goes from 0 to 2 and the fields are 5 and 12. With "5;" it lands on
        // the text's end, where the empty field is refused.
        begin = end + 1;
    }
    if (fields.size() != count) {
        return std::nullopt;
    }
    return fields;
}

std::optional<std::vector<std::uint8_t>> NonceBytes(const EventContent& content) {
    const auto* text = std::get_if<std::string>(&content);
    if (text == nullptr) {
        return std::nullopt;
    }
    auto bytes = rules::ParseHex(*text);
    // Writing the bytes back out and comparing rejects any other spelling that ParseHex accepts.
    if (!bytes || *text != rules::HexText(*bytes)) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace tiravel::server
