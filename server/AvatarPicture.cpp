/*
 * Draws an identity's avatar and packs it as a PNG. RenderPng hashes the identity, takes the
 * colour from the first digest byte and the 5x5 pattern from the next two, and fills an RGB
 * buffer; EncodePng compresses that buffer and wraps it in chunks. No state is kept between calls,
 * so the same identity and size give the same pixels.
 */
#include "server/AvatarPicture.h"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tiravel::server {

namespace {

constexpr int kCells = 5;
constexpr std::array<std::uint8_t, 3> kBackground = {240, 240, 236};

void AppendBigEndian(std::string& out, std::uint32_t value) {
    // The most significant byte goes first, as PNG requires: 16 becomes 00 00 00 10.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xff);
    }
}

// The length counts the data alone, while the checksum covers type and data, which is why the two
// are joined before crc32.
void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
    AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    out += typed;
    AppendBigEndian(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                          static_cast<uInt>(typed.size()))));
}

std::array<std::uint8_t, 3> ColourFromHue(std::uint8_t hueByte) {
    // A saturated colour on the hue circle, never too light to see against the background.
    const double hue = hueByte / 256.0 * 6.0;
    // A byte of 64 gives hue 1.5: sector 1, fraction 0.5 and the colour {135, 210, 60}. Even 255
    // stays below 6, at about 5.98, so the default case is sector 5.
    const int sector = static_cast<int>(hue);
    const double fraction = hue - sector;
    const auto level = [](double v) { return static_cast<std::uint8_t>(60 + v * 150); };
    switch (sector) {
        case 0:
            return {level(1), level(fraction), level(0)};
        case 1:
            return {level(1 - fraction), level(1), level(0)};
        case 2:
            return {level(0), level(1), level(fraction)};
        case 3:
            return {level(0), level(1 - fraction), level(1)};
        case 4:
            return {level(fraction), level(0), level(1)};
        default:
            return {level(1), level(0), level(1 - fraction)};
    }
}

}  // namespace

// rgb must hold width * height * 3 bytes, as whole rows are copied from it by pointer.
std::string AvatarPicture::EncodePng(const std::vector<std::uint8_t>& rgb, int width, int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::string raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter type "none"
        raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<std::size_t>(y) * rowBytes,
                   rowBytes);
    }
    // compressedSize goes in as the buffer's capacity and comes out as the bytes written, so the
    // string is cut to it afterwards.
    uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string compressed(compressedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 6) != Z_OK) {
        throw std::runtime_error("PNG compression failed");
    }
    compressed.resize(compressedSize);

    std::string header;
    AppendBigEndian(header, static_cast<std::uint32_t>(width));
    AppendBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string{8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, adaptive filters, no interlace

    std::string png = "\x89PNG\r\n\x1a\n";
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", compressed);
    AppendChunk(png, "IEND", {});
    return png;
}

std::string AvatarPicture::RenderPng(std::string_view identity, int size) {
    size = std::clamp(size, kMinSize, kMaxSize);
    std::array<unsigned char, 16> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(identity.data()),
                       identity.size(), nullptr, 0);
    const std::array<std::uint8_t, 3> colour = ColourFromHue(digest[0]);
    // Columns 0..2 come from the digest's bits; 3 and 4 mirror 1 and 0.
    const auto filled = [&digest](int column, int row) {
        // Column 4 reads column 0 and column 3 reads column 1. The highest bit is 2 * 5 + 4 = 14,
        // which lies in digest[2].
        const int sourceColumn = column < 3 ? column : kCells - 1 - column;
        const int bit = sourceColumn * kCells + row;
        return (digest[1 + bit / 8] >> (bit % 8)) & 1;
    };
    // At size 100 the margin is 10 and a cell 16 pixels, so the pattern covers pixels 10 to 89.
    // Remainders widen the right and bottom edges: at size 16 it covers 1 to 10.
    const int margin = size / 10;
    const int cell = std::max(1, (size - 2 * margin) / kCells);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int column = (x - margin) / cell;
            const int row = (y - margin) / cell;
            // The margin tests are needed because integer division rounds toward zero: a pixel
            // just left of the margin would give column 0.
            const bool inside = x >= margin && y >= margin && column < kCells && row < kCells;
            const auto& pixel = inside && filled(column, row) ? colour : kBackground;
            std::copy(pixel.begin(), pixel.end(),
                      rgb.begin() + (static_cast<std::ptrdiff_t>(y) * size + x) * 3);
        }
    }
    return EncodePng(rgb, size, size);
}

}  // namespace tiravel::server
