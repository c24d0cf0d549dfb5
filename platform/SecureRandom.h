#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tiravel {

// `count` bytes from the operating system's CSPRNG (getrandom on this desktop), for what another player
// must not be able to guess. Throws std::system_error when the system cannot give them.
std::vector<std::uint8_t> SecureRandomBytes(std::size_t count);

}  // namespace tiravel
