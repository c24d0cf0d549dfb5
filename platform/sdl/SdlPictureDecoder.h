#pragma once

#include "platform/PictureDecoder.h"

namespace tiravel {

// PNG pictures decoded with SDL_image into RGBA pixels. Needs no window: safe on the network thread.
class SdlPictureDecoder final : public IPictureDecoder {
  public:
    std::optional<PixelImage> DecodePng(std::string_view bytes) const override;
};

}  // namespace tiravel
