/*
 * Converts text between its plain form and the escaped forms used in HTML and URLs, byte by byte
 * and without shared state. Form parsing splits the raw text first and then runs each name and
 * value through the URL decoder, which in turn relies on the hex digit helper.
 */
#include "server/WebText.h"

#include <cctype>

namespace tiravel::server {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // The negative result marks a non-digit, so callers must test for it before doing arithmetic.
    return -1;
}

}  // namespace

std::string WebText::HtmlEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string WebText::UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text) {
        // A plain char may be negative, which std::isalnum does not accept and which would make
        // the shift below index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            // High half first: '/' is 0x2F, giving "%2F". A space becomes "%20", never '+'.
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0f];
        }
    }
    return encoded;
}

std::string WebText::UrlDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, which is '/'. The output is not scanned again, so
            // "%2541" yields "%41".
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::map<std::string, std::string> WebText::ParseForm(std::string_view text) {
    std::map<std::string, std::string> fields;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('&'), text.size());
        // Splitting before decoding keeps an encoded "%26" or "%3D" inside its value.
        const std::string_view pair = text.substr(0, end);
        const std::size_t equals = pair.find('=');
        const std::string name = UrlDecode(pair.substr(0, equals));
        const std::string value =
            equals == std::string_view::npos ? std::string{} : UrlDecode(pair.substr(equals + 1));
        if (!name.empty()) {
            fields.emplace(name, value);
        }
        // The last pair has no '&' after it, so the cap stops end + 1 from passing the end.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return fields;
}

}  // namespace tiravel::server
