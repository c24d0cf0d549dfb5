#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tiravel {

// A regular expression in the Perl dialect (PCRE2): conditionals, look-behind and the rest that
// std::regex lacks. Compiled once; matching is case-sensitive with no options but UTF-8, so a text that
// is not valid UTF-8 never matches.
class TextPattern {
  public:
    // Throws std::invalid_argument naming the fault when the pattern does not compile.
    explicit TextPattern(std::string_view pattern);
    ~TextPattern();
    TextPattern(const TextPattern&) = delete;
    TextPattern& operator=(const TextPattern&) = delete;

    // A pattern written for .NET, where a conditional may test an expression ("(?(\")yes|no)", an implicit
    // look-ahead), in PCRE2's spelling of the same test ("(?(?=\")yes|no)"). Nothing else changes.
    static std::string FromDotNetConditionals(std::string_view pattern);

    // Whether the pattern matches `text` (anchored only where the pattern anchors itself).
    bool Matches(std::string_view text) const;

  private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace tiravel
