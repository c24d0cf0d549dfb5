/*
 * Turns the text of an event's content into exactly the expected number of integers, or into
 * nothing.
 */
#pragma once

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "wire/RoomValues.h"

namespace tiravel::server {

// The integers of a turn event's content, "a;b;c"; nothing when it holds anything else.
inline std::optional<std::vector<int>> TurnEventFields(const wire::EventContent& content, std::size_t count) {
    const auto* text = std::get_if<std::string>(&content);
    if (text == nullptr) {
        return std::nullopt;
    }
    std::vector<int> fields;
    // The bound lets one field too many in, for the size check below to refuse: with a count of 2,
    // "1;2;3;4" stops after three fields.
    for (std::size_t begin = 0; fields.size() <= count;) {
        const std::size_t end = std::min(text->find(';', begin), text->size());
        int value = 0;
        const auto [stop, error] = std::from_chars(text->data() + begin, text->data() + end, value);
        // Refuses an empty field ("1;;2", "1;"), a number beyond int and trailing characters
        // ("5x").
        if (end == begin || error != std::errc{} || stop != text->data() + end) {
            return std::nullopt;
        }
        fields.push_back(value);
        if (end == text->size()) {
            break;
        }
        begin = end + 1;
    }
    if (fields.size() != count) {
        return std::nullopt;
    }
    return fields;
}

}  // namespace tiravel::server
