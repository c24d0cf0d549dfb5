#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tiravel::server {

// Text helpers for the HTTP pages.
class WebText {
  public:
    // Escapes &, <, >, " and ' so that text can stand in HTML content and attribute values.
    static std::string HtmlEscape(std::string_view text);
    // Percent-encodes everything but unreserved characters, for query values.
    static std::string UrlEncode(std::string_view text);
    // Decodes "%XX" and '+'; a broken escape is kept as it stands.
    static std::string UrlDecode(std::string_view text);
    // Parses "a=1&b=2" (a query or an application/x-www-form-urlencoded body). The first of repeated
    // names wins.
    static std::map<std::string, std::string> ParseForm(std::string_view text);
};

}  // namespace tiravel::server
