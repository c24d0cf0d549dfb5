#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tiravel::server {

// The profile pictures of the simulated social identities: a symmetric 5x5 pattern in a colour,
// both drawn from a digest of the identity, so every identity keeps its own recognisable picture.
class AvatarPicture {
  public:
    static constexpr int kMinSize = 16;
    static constexpr int kMaxSize = 512;

    // A square PNG of `size` pixels (clamped to kMinSize..kMaxSize).
    static std::string RenderPng(std::string_view identity, int size);

    // Encodes 8-bit RGB pixels, row by row, as a PNG file.
    static std::string EncodePng(const std::vector<std::uint8_t>& rgb, int width, int height);
};

}  // namespace tiravel::server
