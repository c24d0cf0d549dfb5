#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace tiravel {

// Whether `address` is a web address the game may hand to the system: http:// or https://, a host, and
// no blank or control character. Nothing else is opened, so an address from a server or a setting
// cannot start a program of its choice.
inline bool IsWebAddress(std::string_view address) {
    std::string_view rest;
    if (address.starts_with("https://")) {
        rest = address.substr(8);
    } else if (address.starts_with("http://")) {
        rest = address.substr(7);
    } else {
        return false;
    }
    const bool printable = std::ranges::all_of(address, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte != 0x7F;
    });
    return printable && !rest.empty() && rest.front() != '/';
}

// Opens an address in the system's browser (or the app that handles it); false when nothing could.
class IUrlOpener {
  public:
    virtual ~IUrlOpener() = default;
    virtual bool OpenUrl(const std::string& address) = 0;
};

}  // namespace tiravel
