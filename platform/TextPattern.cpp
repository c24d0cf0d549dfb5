// Compiles a PCRE2 pattern in the constructor and runs it in Matches. FromDotNetConditionals only
// rewrites text, and the constructor does not call it, so a .NET pattern must be passed through it
// first. The code unit width has to be defined before pcre2.h is included, because it selects the
// 8-bit functions behind the plain names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/TextPattern.h"

#include <pcre2.h>

#include <cctype>
#include <stdexcept>
#include <string>

namespace tiravel {

struct TextPattern::Compiled {
    pcre2_code* code = nullptr;
    ~Compiled() { pcre2_code_free(code); }
};

TextPattern::TextPattern(std::string_view pattern) : compiled_(std::make_unique<Compiled>()) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF,
                                    &errorCode, &errorOffset, nullptr);
    if (compiled_->code == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        throw std::invalid_argument("pattern does not compile at " + std::to_string(errorOffset) + ": " +
                                    reinterpret_cast<const char*>(message));
    }
}

// Defined here, where Compiled is complete; unique_ptr cannot delete an incomplete type.
TextPattern::~TextPattern() = default;

std::string TextPattern::FromDotNetConditionals(std::string_view pattern) {
    std::string spelled;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        spelled += pattern[i];
        // An escaped character is never the start of a group.
        if (pattern[i] == '\\' && i + 1 < pattern.size()) {
            spelled += pattern[++i];
            continue;
        }
        // A "(?(" that ends the pattern is left alone, as there is no next character to test.
        if (pattern.substr(i, 3) != "(?(" || i + 3 >= pattern.size()) {
            continue;
        }
        spelled += "?(";
        // The character after "(?(" is only looked at, so the loop still copies it and handles an
        // escape that starts there. For (?(")yes|no) the next character is a quote, so "?=" goes
        // in before it.
        i += 2;
        // What may follow "(?(" in PCRE2: a group number or name, R, DEFINE, or an assertion.
        const char next = pattern[i + 1];
        const bool pcreCondition = std::isalnum(static_cast<unsigned char>(next)) || next == '_' ||
                                   next == '+' || next == '-' || next == '<' || next == '\'' || next == '?' ||
                                   next == '*';
        if (!pcreCondition) {
            spelled += "?=";
        }
    }
    return spelled;
}

bool TextPattern::Matches(std::string_view text) const {
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    const int result = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                   0, match, nullptr);
    pcre2_match_data_free(match);
    // No match and matching errors are both negative codes, so an error reads as no match.
    return result >= 0;
}

}  // namespace tiravel
