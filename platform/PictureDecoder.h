#pragma once

#include <optional>
#include <string_view>

#include "platform/Sprite.h"

namespace tiravel {

// Turns the bytes of a PNG file into RGBA pixels; nothing when they are not a picture it can read. Called
// on the network thread: an implementation keeps no state between calls.
class IPictureDecoder {
  public:
    virtual ~IPictureDecoder() = default;
    virtual std::optional<PixelImage> DecodePng(std::string_view bytes) const = 0;
};

}  // namespace tiravel
