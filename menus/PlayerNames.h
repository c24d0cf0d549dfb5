#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tiravel::PlayerNames {

// The longest name a player may give himself, in characters.
inline constexpr std::size_t kMaxLength = 20;

// A typed name as it may be stored and shown to other players: invalid UTF-8 and control characters
// removed, blanks trimmed at both ends, cut to kMaxLength whole characters. Empty when nothing is left,
// which the caller refuses.
std::string Clean(std::string_view typed);

}  // namespace tiravel::PlayerNames
