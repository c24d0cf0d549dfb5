/*
 * Turns typed text into a name in one pass of decoding and a few of trimming. Decode splits the
 * bytes into whole characters, Clean drops the control characters, and blanks and length are then
 * handled by character, so a multi-byte character is never cut in half.
 */
#include "menus/PlayerNames.h"

#include <cstdint>
#include <vector>

namespace tiravel::PlayerNames {
namespace {

// One decoded character: its code point and its bytes.
struct Character {
    char32_t codePoint;
    // A view into the decoded text, valid just as long as that text lives.
    std::string_view bytes;
};

// The characters of `text`, skipping every byte that does not start a well-formed UTF-8 sequence.
std::vector<Character> Decode(std::string_view text) {
    std::vector<Character> characters;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        // The lead byte's high bits give the length; a continuation byte gives 0. For C3 A9 the
        // length is 2, the mask 0x1F leaves 3, and (3 << 6) | 0x29 makes 0xE9.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size()) {
            ++i;
            continue;
        }
        char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        bool wellFormed = true;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            wellFormed = wellFormed && (next >> 6) == 0x2;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // The smallest code point for each length, indexed by length. It rejects overlong forms:
        // C0 AF decodes to 0x2F, below 0x80.
        constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        wellFormed = wellFormed && codePoint >= kShortest[length] && codePoint <= 0x10FFFF &&
                     (codePoint < 0xD800 || codePoint > 0xDFFF);
        if (!wellFormed) {
            // Steps over one byte, not the whole length, so a good character right behind a broken
            // one is still found.
            ++i;
            continue;
        }
        characters.push_back({codePoint, text.substr(i, length)});
        i += length;
    }
    return characters;
}

// Besides the control codes this covers line and paragraph separators and the marks that change
// text direction, which could reorder the text around a name.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool IsBlank(char32_t c) {
    return c == U' ' || c == 0xA0 || c == 0x3000;
}

}  // namespace

std::string Clean(std::string_view typed) {
    std::vector<Character> kept;
    for (const Character& character : Decode(typed)) {
        if (!IsControl(character.codePoint)) {
            kept.push_back(character);
        }
    }
    std::size_t begin = 0;
    while (begin < kept.size() && IsBlank(kept[begin].codePoint)) {
        ++begin;
    }
    // The limit counts from the first non-blank character. The end is trimmed after the cut,
    // because the cut itself may leave a blank last.
    std::size_t end = std::min(kept.size(), begin + kMaxLength);
    while (end > begin && IsBlank(kept[end - 1].codePoint)) {
        --end;
    }
    std::string name;
    for (std::size_t i = begin; i < end; ++i) {
        name += kept[i].bytes;
    }
    return name;
}

}  // namespace tiravel::PlayerNames
