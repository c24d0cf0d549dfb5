#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/sdl/art/ArtLibrary.h"

struct _TTF_Font;
struct SDL_Surface;

namespace tiravel::sdl {

// The fonts of the window, opened at the sizes asked for: DejaVu Sans (regular and bold) for every label,
// Noto Color Emoji for the emoji pictures. Both come from Debian font packages.
class FontLibrary : public art::IGlyphSource {
  public:
    FontLibrary();
    ~FontLibrary() override;
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // False when the text font could not be opened (the window then shows no labels).
    bool hasTextFont() const;
    // The text font at a pixel size; nullptr without a text font.
    _TTF_Font* Font(int pixelSize, bool bold) const;

    std::optional<PixelImage> Label(std::string_view text, int pixelHeight, bool bold) const override;
    std::optional<PixelImage> Emoji(int index) const override;

    // Whether the emoji font has a picture for emoji `index` (not its blank for missing characters).
    bool HasEmoji(int index) const;
    // The character that emoji picture `index` shows.
    static char32_t EmojiCodepoint(int index);

  private:
    struct FontCloser {
        void operator()(_TTF_Font* font) const;
    };
    using FontPointer = std::unique_ptr<_TTF_Font, FontCloser>;

    _TTF_Font* EmojiFont() const;

    std::filesystem::path regularPath_;
    std::filesystem::path boldPath_;
    std::filesystem::path emojiPath_;
    mutable std::map<std::pair<int, bool>, FontPointer> fonts_;
    mutable FontPointer emojiFont_;
};

// Pixels of an SDL surface as RGBA rows.
PixelImage ToPixelImage(SDL_Surface* surface);

}  // namespace tiravel::sdl
