#pragma once

#include <string_view>

namespace tiravel {

// The name an error text of a hosted service starts with when the server does not run that service at all
// (a server started without its store or its advert network): nothing the player does here can help.
inline constexpr const char* kServiceNotOffered = "ServiceNotOffered";

inline bool IsServiceNotOffered(std::string_view error) {
    return error.starts_with(kServiceNotOffered);
}

}  // namespace tiravel
