/*
 * Turns text and emoji into RGBA pictures with SDL_ttf. Label and Emoji both fetch a font, render
 * a white surface, copy it with ToPixelImage and free the surface. Fonts are opened on first use
 * and kept until the library goes, which is why the const methods change mutable members. A
 * missing font gives nullopt or nullptr, not an exception.
 */
#include "platform/sdl/FontLibrary.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <array>

#include "platform/ArtNames.h"
#include "platform/Log.h"

namespace tiravel::sdl {
namespace {

const std::filesystem::path kFontFolder = "/usr/share/fonts/truetype";
// Noto Color Emoji carries its pictures as bitmaps of this one size.
constexpr int kEmojiStrike = 109;

// Six packs of twelve: faces, hands, hearts and signs, animals, food, games and luck.
constexpr std::array<char32_t, art::kEmojiCount> kEmoji = {
    0x1F600, 0x1F602, 0x1F60D, 0x1F60E, 0x1F609, 0x1F622, 0x1F621, 0x1F62E, 0x1F914, 0x1F634, 0x1F973,
    0x1F607, 0x1F44D, 0x1F44E, 0x1F44F, 0x1F64F, 0x1F4AA, 0x1F44B, 0x1F91E, 0x1F44C, 0x1F91D, 0x1F64C,
    0x1F919, 0x1F918, 0x1F496, 0x1F494, 0x1F4AF, 0x1F525, 0x1F31F, 0x1F4A5, 0x1F4A4, 0x1F389, 0x1F3C6,
    0x1F4A2, 0x1F440, 0x1F480, 0x1F436, 0x1F431, 0x1F981, 0x1F435, 0x1F43C, 0x1F438, 0x1F437, 0x1F98A,
    0x1F414, 0x1F422, 0x1F984, 0x1F419, 0x1F355, 0x1F354, 0x1F35F, 0x1F369, 0x1F366, 0x1F349, 0x1F34E,
    0x1F34C, 0x1F352, 0x1F353, 0x1F382, 0x1F36D, 0x1F3B2, 0x1F340, 0x1F3AF, 0x1F4B0, 0x1F451, 0x1F680,
    0x1F3AE, 0x26BD,  0x1F3C0, 0x1F381, 0x1F48E, 0x1F308,
};

}  // namespace

// SDL_ttf needs its fonts closed before TTF_Quit, so the library has to be destroyed before that
// call.
void FontLibrary::FontCloser::operator()(TTF_Font* font) const {
    TTF_CloseFont(font);
}

FontLibrary::FontLibrary()
    : regularPath_(kFontFolder / "dejavu/DejaVuSans.ttf"),
      boldPath_(kFontFolder / "dejavu/DejaVuSans-Bold.ttf"),
      emojiPath_(kFontFolder / "noto/NotoColorEmoji.ttf") {
    if (!hasTextFont()) {
        Log::Warn("Font {} is missing: labels are not drawn", regularPath_.string());
    }
}

FontLibrary::~FontLibrary() = default;

bool FontLibrary::hasTextFont() const {
    // Looks for the file on disk at each call and opens nothing; Font can still return nullptr for
    // a file that SDL_ttf cannot read.
    return std::filesystem::exists(regularPath_);
}

TTF_Font* FontLibrary::Font(int pixelSize, bool bold) const {
    // The size is clamped before it becomes the key, so requests for 2 and 3 pixels share the
    // entry for 4, and 1000 uses the one for 400.
    const int size = std::clamp(pixelSize, 4, 400);
    const auto key = std::make_pair(size, bold);
    if (const auto open = fonts_.find(key); open != fonts_.end()) {
        return open->second.get();
    }
    // Without the bold file, bold text falls back to the regular face, stored under its own bold
    // key.
    const std::filesystem::path& path = bold && std::filesystem::exists(boldPath_) ? boldPath_ : regularPath_;
    TTF_Font* font = TTF_OpenFont(path.c_str(), size);
    // A failure is not stored, so the next request for this size tries the file again.
    if (font == nullptr) {
        return nullptr;
    }
    // The map owns the font from here on; callers get a borrowed pointer and must not close it.
    fonts_.emplace(key, FontPointer(font));
    return font;
}

std::optional<PixelImage> FontLibrary::Label(std::string_view text, int pixelHeight, bool bold) const {
    TTF_Font* font = Font(pixelHeight, bold);
    if (font == nullptr || text.empty()) {
        return std::nullopt;
    }
    // A string_view need not end in a zero byte, which the C function below relies on, hence the
    // copy.
    const std::string owned(text);
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, owned.c_str(), SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) {
        return std::nullopt;
    }
    PixelImage picture = ToPixelImage(surface);
    SDL_FreeSurface(surface);
    return picture;
}

TTF_Font* FontLibrary::EmojiFont() const {
    // As long as the font is not open, each call tries again; once open, it is reused.
    if (!emojiFont_ && std::filesystem::exists(emojiPath_)) {
        emojiFont_.reset(TTF_OpenFont(emojiPath_.c_str(), kEmojiStrike));
    }
    return emojiFont_.get();
}

bool FontLibrary::HasEmoji(int index) const {
    // The range test comes first because EmojiCodepoint throws for an index outside the table.
    return index >= 0 && index < art::kEmojiCount && EmojiFont() != nullptr &&
           TTF_GlyphIsProvided32(EmojiFont(), static_cast<Uint32>(EmojiCodepoint(index))) != 0;
}

std::optional<PixelImage> FontLibrary::Emoji(int index) const {
    if (!HasEmoji(index)) {
        return std::nullopt;
    }
    // HasEmoji has just opened emojiFont_, so it can be used directly here.
    SDL_Surface* surface = TTF_RenderGlyph32_Blended(
        emojiFont_.get(), static_cast<Uint32>(EmojiCodepoint(index)), SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) {
        return std::nullopt;
    }
    PixelImage picture = ToPixelImage(surface);
    SDL_FreeSurface(surface);
    return picture;
}

char32_t FontLibrary::EmojiCodepoint(int index) {
    return kEmoji.at(static_cast<std::size_t>(index));
}

// Leaves the given surface to its caller and frees only its own converted copy. If the conversion
// fails, the picture comes back empty.
PixelImage ToPixelImage(SDL_Surface* surface) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    PixelImage picture;
    if (rgba == nullptr) {
        return picture;
    }
    picture.width = rgba->w;
    picture.height = rgba->h;
    picture.rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        // SDL may pad its rows, so the pitch can exceed width * 4. Copying row by row drops the
        // padding: a row 3 pixels wide gives 12 bytes, whatever the pitch.
        const auto* row =
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        std::copy(row, row + rgba->w * 4,
                  picture.rgba.begin() + static_cast<std::ptrdiff_t>(y) * rgba->w * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return picture;
}

}  // namespace tiravel::sdl
