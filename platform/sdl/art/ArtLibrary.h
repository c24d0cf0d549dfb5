#pragma once

#include <optional>
#include <string_view>

#include "platform/Sprite.h"
#include "platform/sdl/art/BoardPainter.h"

namespace tiravel::art {

// A painted picture and, for pictures that stretch, the width in pixels of the border that keeps its size
// (the corners of a panel): the renderer then draws it in nine slices.
struct Artwork {
    PixelImage image;
    int sliceBorder = 0;
};

// Letters and emoji from the fonts the window loaded; the painters use them for numbers on badges.
class IGlyphSource {
  public:
    virtual ~IGlyphSource() = default;
    // White text of the given pixel height, tight around its letters.
    virtual std::optional<PixelImage> Label(std::string_view text, int pixelHeight, bool bold) const = 0;
    // Emoji picture `index` of the game's emoji set (ArtNames.h), in colour.
    virtual std::optional<PixelImage> Emoji(int index) const = 0;
};

// Paints every picture of ArtNames.h by its name. Nothing is loaded from files: the game draws its own art.
class ArtLibrary {
  public:
    explicit ArtLibrary(const IGlyphSource& glyphs) : glyphs_(glyphs) {}

    // The board picture follows the squares of the board the rules play on.
    void SetBoard(BoardPicture board) { board_ = std::move(board); }

    // Nothing for a name the library does not know.
    std::optional<Artwork> Paint(std::string_view name) const;

  private:
    std::optional<Artwork> PaintNumbered(std::string_view name) const;

    const IGlyphSource& glyphs_;
    BoardPicture board_ = ClassicBoard();
};

}  // namespace tiravel::art
