/*
 * Paints pictures through the art library and checks the resulting RGBA bytes, without opening a
 * window. Helpers reduce a picture to a sampled colour, a count of visible pixels or a mean
 * difference, and the tests hold those numbers against limits. ArtTest asks for pictures by name;
 * BoardPictureTest adds a board painted straight from the rules' layout and reads it at board
 * coordinates. The colour checks use tolerances, so the sample points matter as much as the
 * limits: a point moved onto an edge changes the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/BoardArt.h"
#include "ludo/BoardLayout.h"
#include "platform/ArtNames.h"
#include "platform/sdl/FontLibrary.h"
#include "platform/sdl/SdlLibraries.h"
#include "platform/sdl/art/ArtLibrary.h"
#include "platform/sdl/art/Canvas.h"
#include "platform/sdl/art/Pieces.h"

namespace tiravel::sdl {
namespace {

// u and v are fractions of the width and height. At a width of 100, u = 0.5 reads column 50, and u
// = 1 gives 100, which the clamp holds at 99. The image must have at least one pixel, because the
// upper bound is the side minus 1.
Color PixelOf(const PixelImage& image, float u, float v) {
    const int x = std::clamp(static_cast<int>(u * static_cast<float>(image.width)), 0, image.width - 1);
    const int y = std::clamp(static_cast<int>(v * static_cast<float>(image.height)), 0, image.height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

int Brightness(Color c) {
    return (c.r + c.g + c.b) / 3;
}

// A sum over three channels, without alpha: a limit of 90 permits about 30 per channel, or nearly
// 90 in a single one.
int ColorDistance(Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

std::size_t OpaquePixels(const PixelImage& image) {
    std::size_t count = 0;
    // Index 3 is the first alpha byte, and steps of 4 stay on alpha. Pixels with alpha up to 20
    // count as invisible.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        count += image.rgba[i] > 20 ? 1 : 0;
    }
    return count;
}

// Mean difference per channel of two pictures of the same size.
double MeanDifference(const PixelImage& a, const PixelImage& b) {
    double total = 0;
    // Alpha is compared like the colours. The loop follows a's length, so b must hold at least as
    // many bytes, and an empty a would end in 0/0.
    for (std::size_t i = 0; i < a.rgba.size(); ++i) {
        total += std::abs(static_cast<int>(a.rgba[i]) - static_cast<int>(b.rgba[i]));
    }
    return total / static_cast<double>(a.rgba.size());
}

class ArtTest : public ::testing::Test {
  protected:
    // Declaration order is construction order: the art library receives fonts that already exist,
    // and the SDL libraries are up before both and shut down after them.
    SdlLibraries libraries{false};
    FontLibrary fonts;
    art::ArtLibrary library{fonts};

    PixelImage Painted(const Sprite& sprite) const {
        auto artwork = library.Paint(sprite.name);
        // EXPECT lets the test go on, so a missing picture is reported by name and the caller gets
        // an empty image.
        EXPECT_TRUE(artwork.has_value()) << sprite.name;
        return artwork ? std::move(artwork->image) : PixelImage{};
    }
};

TEST_F(ArtTest, EveryPictureTheScreensNameIsPaintedAndVisible) {
    std::vector<Sprite> names = {art::Board(),    art::PawnHighlight(), art::DiceRolling(), art::DiceShadow(),
                                 art::Arrow(),    art::ClockRing(),     art::Crown(),       art::Lock(),
                                 art::LeftRoom(), art::Coin(),          art::Star(),        art::Panel(),
                                 art::Button(),   art::Bubble(),        art::Circle()};
    for (int slot = 0; slot < art::kSlotCount; ++slot) {
        names.push_back(art::Pawn(slot));
        names.push_back(art::PawnPair(slot));
    }
    for (int value = 1; value <= 6; ++value) {
        names.push_back(art::DiceFace(value));
    }
    for (int place = 1; place <= art::kPlaceCount; ++place) {
        names.push_back(art::PlaceBadge(place));
    }
    for (int i = 0; i < art::kAvatarCount; ++i) {
        names.push_back(art::Avatar(i));
    }
    for (int i = 0; i < art::kEmojiCount; ++i) {
        names.push_back(art::Emoji(i));
    }
    for (const Sprite& sprite : names) {
        const PixelImage image = Painted(sprite);
        ASSERT_GT(image.width, 0) << sprite.name;
        EXPECT_EQ(image.rgba.size(), static_cast<std::size_t>(image.width) * image.height * 4) << sprite.name;
        // Bytes / 4 is the pixel count, and / 20 takes 5% of it: a 100 x 100 picture has 40000
        // bytes and needs more than 500 visible pixels.
        EXPECT_GT(OpaquePixels(image), image.rgba.size() / 4 / 20) << sprite.name << " is nearly empty";
    }
}

TEST_F(ArtTest, NamesOutsideTheSetPaintNothing) {
    // Covers numbers just outside a range, a missing number, trailing characters after a valid
    // number, a negative number and an unknown word.
    for (const char* name : {"", "dice_0", "dice_7", "dice_", "dice_2x", "pawn_4", "avatar_12", "emoji_72",
                             "emoji_-1", "place_0", "place_5", "nonsense"}) {
        EXPECT_FALSE(library.Paint(name).has_value()) << name;
    }
}

TEST_F(ArtTest, DiceFacesShowTheirPipsAndNoOthers) {
    // Every spot where some face has a pip: dark on the faces that have it there, light elsewhere.
    std::vector<std::pair<float, float>> spots;
    // Spots shared by several faces are collected more than once, which merely repeats a check.
    for (int value = 1; value <= 6; ++value) {
        const art::PipLayout pips = art::PipsOf(value);
        ASSERT_EQ(pips.count, value);
        for (int i = 0; i < pips.count; ++i) {
            spots.emplace_back(pips.x[i], pips.y[i]);
        }
    }
    for (int value = 1; value <= 6; ++value) {
        const PixelImage face = Painted(art::DiceFace(value));
        const art::PipLayout pips = art::PipsOf(value);
        for (const auto& [x, y] : spots) {
            bool hasPip = false;
            for (int i = 0; i < pips.count; ++i) {
                // Comparing floats exactly works here because both sides come unchanged from
                // PipsOf.
                hasPip = hasPip || (pips.x[i] == x && pips.y[i] == y);
            }
            // The face takes 84% of the picture, centred.
            const Color seen = PixelOf(face, 0.08f + x * 0.84f, 0.08f + y * 0.84f - 0.015f);
            // A pip at 0.5, 0.5 is read at 0.5, 0.485 of the picture. The gap between 150 and 200
            // makes a half-dark spot fail whichever way it was expected.
            if (hasPip) {
                EXPECT_LT(Brightness(seen), 150) << "face " << value << " lacks its pip at " << x << "," << y;
            } else {
                EXPECT_GT(Brightness(seen), 200) << "face " << value << " has a pip at " << x << "," << y;
            }
        }
    }
}

TEST_F(ArtTest, AvatarsAreAllDifferent) {
    std::vector<PixelImage> avatars;
    for (int i = 0; i < art::kAvatarCount; ++i) {
        avatars.push_back(Painted(art::Avatar(i)));
    }
    for (std::size_t a = 0; a < avatars.size(); ++a) {
        // Starting at a + 1 compares each pair once and no avatar with itself.
        for (std::size_t b = a + 1; b < avatars.size(); ++b) {
            EXPECT_GT(MeanDifference(avatars[a], avatars[b]), 4.0) << "avatars " << a << " and " << b;
        }
    }
}

TEST_F(ArtTest, SeventyTwoDistinctColourEmoji) {
    std::set<std::vector<std::uint8_t>> seen;
    std::set<char32_t> characters;
    for (int i = 0; i < art::kEmojiCount; ++i) {
        const PixelImage emoji = Painted(art::Emoji(i));
        // Equal pictures collapse into one set entry, so a repeated emoji shows up as a smaller
        // set at the end. The characters are collected separately, which tells a repeated code
        // point from a repeated picture.
        seen.insert(emoji.rgba);
        characters.insert(FontLibrary::EmojiCodepoint(i));
        EXPECT_TRUE(fonts.HasEmoji(i)) << "the emoji font has no picture for emoji " << i;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(art::kEmojiCount));
    EXPECT_EQ(characters.size(), static_cast<std::size_t>(art::kEmojiCount));
}

TEST_F(ArtTest, PawnsTakeTheirSlotColour) {
    for (int slot = 0; slot < art::kSlotCount; ++slot) {
        const PixelImage pawn = Painted(art::Pawn(slot));
        // The body, a little below the middle.
        EXPECT_LT(ColorDistance(PixelOf(pawn, 0.5f, 0.6f), art::SlotColor(slot)), 120) << "slot " << slot;
    }
}

// The board picture must put every square exactly where the rules' layout puts it.
class BoardPictureTest : public ArtTest {
  protected:
    static constexpr int kSide = 1020;  // one picture pixel per layout unit

    // Initialised after the ArtTest base, so the libraries and fonts are already up when the board
    // is painted.
    PixelImage board = art::PaintBoard(BoardPictureFromLayout(), kSide);

    Color At(Vec2 boardPosition) const {
        // Board positions start at the centre of the board, picture positions at a corner: 0, 0
        // becomes 510, 510 and is read at the fraction 0.5.
        const Vec2 p = boardPosition + Vec2{kSide / 2.0f, kSide / 2.0f};
        return PixelOf(board, p.x / kSide, p.y / kSide);
    }
};

TEST_F(BoardPictureTest, SquaresAreDrawnWhereTheLayoutPutsThem) {
    for (const BoardSquare& square : BoardLayout::Squares()) {
        const Vec2 centre = BoardLayout::BoardPosition(square.id);
        // The sample lies 0.3 of a cell from the centre on both axes, away from the middle yet
        // inside the square, whose edge is at 0.5.
        const Color seen = At(centre + Vec2{BoardLayout::kCellSize * 0.3f, BoardLayout::kCellSize * 0.3f});
        switch (square.kind) {
            case SquareKind::Track:
                // Start squares sit at multiples of the spacing, and the quotient is the place: an
                // index of twice the spacing belongs to place 2.
                if (square.index % BoardLayout::kStartSpacing == 0) {
                    const int place = square.index / BoardLayout::kStartSpacing;
                    EXPECT_LT(ColorDistance(seen, art::SlotColor(place)), 60) << "start square " << square.id;
                } else {
                    EXPECT_GT(Brightness(seen), 235) << "track square " << square.id;
                }
                break;
            case SquareKind::HomeColumn:
                EXPECT_LT(ColorDistance(seen, art::SlotColor(square.place)), 90)
                    << "home column " << square.id;
                break;
            // Home squares are sampled by the next test, together with the yards.
            case SquareKind::Home:
                break;
        }
    }
}

TEST_F(BoardPictureTest, YardsAndHomeTrianglesHaveTheirPlaceColours) {
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        const LayoutRect yard = BoardLayout::Yard(place);
        // The coloured rim of the yard, half a cell in from its corner.
        const Vec2 rim =
            yard.centre - yard.size * 0.5f + Vec2{BoardLayout::kCellSize, BoardLayout::kCellSize} * 0.5f;
        EXPECT_LT(ColorDistance(At(rim), art::SlotColor(place)), 90) << "yard " << place;
        for (int pawn = 0; pawn < BoardLayout::kPawnsPerPlace; ++pawn) {
            const Color spot = At(BoardLayout::YardSpot(place, pawn));
            EXPECT_LT(ColorDistance(spot, art::Mix(art::SlotColor(place), Color::White(), 0.8f)), 60)
                << "yard spot " << place << "/" << pawn;
        }
        // Home ids are consecutive in place order, so adding the place to the first one selects
        // its triangle.
        const int home = BoardLayout::kFirstHomeId + place;
        const Vec2 toward = BoardLayout::BoardPosition(home);
        EXPECT_LT(ColorDistance(At(toward), art::SlotColor(place)), 90) << "home triangle " << place;
    }
}

TEST_F(BoardPictureTest, TheStandaloneClassicBoardIsTheSameBoard) {
    // A 1020 x 1020 picture has 4161600 bytes, so the differences may add up to just under
    // 2080800: scattered rounding passes, a displaced area of strong colour does not.
    EXPECT_LT(MeanDifference(board, art::PaintBoard(art::ClassicBoard(), kSide)), 0.5);
}

}  // namespace
}  // namespace tiravel::sdl
