/*
 * Paints a picture on demand from its name, trying the sources in a fixed order: the board, the
 * table of fixed names, the menu icons, then names made of a prefix and a number. The first match
 * wins, so "dice_arrow" and "wheel_pointer" are settled by the table before the number prefixes
 * are tried. These functions keep no finished pictures: asking for the same name again calls its
 * painter again. A name that nothing matches yields an empty optional.
 */
#include "platform/sdl/art/ArtLibrary.h"

#include <functional>
#include <map>

#include "platform/ArtNames.h"
#include "platform/TextFields.h"
#include "platform/sdl/art/MenuIcons.h"
#include "platform/sdl/art/Ornaments.h"
#include "platform/sdl/art/Pieces.h"
#include "platform/sdl/art/WheelPainter.h"

namespace tiravel::art {
namespace {

// Pixel sizes: big enough to stay sharp on a large window, small enough to paint in a blink.
constexpr int kBoardSide = 1024;
constexpr int kPieceSide = 128;
constexpr int kAvatarSide = 256;
constexpr int kShapeSide = 96;
// Goes both to the painter and into the Artwork, so the border that is drawn and the one that is
// recorded stay equal.
constexpr int kShapeBorder = 36;
constexpr int kWheelSide = 640;

using Painter = std::function<Artwork()>;

Artwork Plain(PixelImage image) {
    return Artwork{std::move(image), 0};
}
Artwork Sliced(PixelImage image) {
    return Artwork{std::move(image), kShapeBorder};
}

// The table is built at the first call and holds functions, so no picture is painted until its
// name is asked for. The std::less<> comparison lets a string_view be looked up without building a
// std::string.
const std::map<std::string, Painter, std::less<>>& FixedPainters() {
    static const std::map<std::string, Painter, std::less<>> painters = {
        {"pawn_highlight", [] { return Plain(PaintPawnHighlight(kPieceSide)); }},
        {"dice_rolling", [] { return Plain(PaintDiceRolling(kPieceSide)); }},
        {"dice_shadow", [] { return Plain(PaintDiceShadow(kPieceSide)); }},
        {"arrow", [] { return Plain(PaintArrow(kPieceSide)); }},
        {"dice_arrow", [] { return Plain(PaintArrow(kPieceSide)); }},
        {"dice_frame", [] { return Plain(PaintDiceFrame(kPieceSide)); }},
        {"super_dice", [] { return Plain(PaintSuperDice(kPieceSide)); }},
        {"super_dice_window", [] { return Sliced(PaintPanel(kShapeSide, kShapeBorder)); }},
        {"super_dice_lock", [] { return Sliced(PaintCover(kShapeSide, kShapeBorder, 170)); }},
        {"home_lock", [] { return Sliced(PaintCover(kShapeSide, kShapeBorder, 120)); }},
        {"square", [] { return Plain(PaintSquareMarker(kPieceSide)); }},
        {"clock_ring", [] { return Plain(PaintClockRing(kAvatarSide)); }},
        {"crown", [] { return Plain(PaintCrown(kPieceSide)); }},
        {"lock", [] { return Plain(PaintLock(kPieceSide)); }},
        {"left_room", [] { return Plain(PaintLeftRoom(kPieceSide)); }},
        {"coin", [] { return Plain(PaintCoin(kPieceSide)); }},
        {"star", [] { return Plain(PaintStar(kPieceSide)); }},
        {"panel", [] { return Sliced(PaintPanel(kShapeSide, kShapeBorder)); }},
        {"button", [] { return Sliced(PaintButton(kShapeSide, kShapeBorder)); }},
        {"bubble", [] { return Sliced(PaintBubble(kShapeSide, kShapeBorder)); }},
        {"circle", [] { return Plain(PaintCircle(kPieceSide)); }},
        {"wheel_pointer", [] { return Plain(PaintWheelPointer(kPieceSide)); }},
    };
    return painters;
}

// "dice_4" with prefix "dice_" gives 4; nothing when the rest is not a number in [low, high].
std::optional<int> NumberAfter(std::string_view name, std::string_view prefix, int low, int high) {
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    const auto value = ParseNumber<int>(name.substr(prefix.size()));
    // Both bounds are inclusive: with 1 to 6, "dice_6" gives 6 and "dice_7" gives nothing.
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<Artwork> ArtLibrary::Paint(std::string_view name) const {
    // The board is painted from this library's own board_, which the shared static table has no
    // access to.
    if (name == "board") {
        return Plain(PaintBoard(board_, kBoardSide));
    }
    if (const auto fixed = FixedPainters().find(name); fixed != FixedPainters().end()) {
        return fixed->second();
    }
    if (auto icon = PaintMenuIcon(name, kAvatarSide)) {
        return Plain(std::move(*icon));
    }
    return PaintNumbered(name);
}

std::optional<Artwork> ArtLibrary::PaintNumbered(std::string_view name) const {
    // Slots count from 0, so the highest one accepted is kSlotCount - 1. The second argument tells
    // a pair from a single pawn.
    if (const auto slot = NumberAfter(name, "pawn_pair_", 0, kSlotCount - 1)) {
        return Plain(PaintPawn(*slot, true, kPieceSide));
    }
    if (const auto slot = NumberAfter(name, "pawn_", 0, kSlotCount - 1)) {
        return Plain(PaintPawn(*slot, false, kPieceSide));
    }
    if (const auto value = NumberAfter(name, "dice_", 1, 6)) {
        return Plain(PaintDiceFace(*value, kPieceSide));
    }
    if (const auto index = NumberAfter(name, "avatar_", 0, kAvatarCount - 1)) {
        return Plain(PaintAvatar(*index, kAvatarSide));
    }
    // Places count from 1, so kPlaceCount itself is accepted. The number is first made into a
    // label at 64, half of kPieceSide, and then handed to the badge painter.
    if (const auto place = NumberAfter(name, "place_", 1, kPlaceCount)) {
        return Plain(
            PaintPlaceBadge(*place, glyphs_.Label(std::to_string(*place), kPieceSide / 2, true), kPieceSide));
    }
    if (const auto sectors = NumberAfter(name, "wheel_", kMinWheelSectors, kMaxWheelSectors)) {
        return Plain(PaintWheel(*sectors, kWheelSide));
    }
    if (const auto index = NumberAfter(name, "emoji_", 0, kEmojiCount - 1)) {
        // An index in range may still give no picture; the name then ends in the same empty result
        // as an unknown one.
        if (auto picture = glyphs_.Emoji(*index)) {
            return Plain(std::move(*picture));
        }
    }
    return std::nullopt;
}

}  // namespace tiravel::art
