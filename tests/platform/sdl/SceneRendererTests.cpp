/*
 * Builds small scenes in an engine, draws them through the SDL renderer into an off-screen picture
 * and checks colours at chosen points, given in layout coordinates and mapped to pixels by the
 * viewport. The kept-frame tests change a scene between frames, compare the picture with one drawn
 * whole by a fresh renderer and limit how many pixels were redrawn. The last test does the same on
 * an OpenGL renderer in a hidden window and skips where there is none. A change shows in the
 * pixels only after the next Draw.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/Widgets.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/RenderContext.h"
#include "platform/sdl/SdlLibraries.h"
#include "tests/platform/sdl/SdlTestEnvironment.h"

namespace tiravel::sdl {
namespace {

constexpr Color kRed{220, 30, 30, 255};
constexpr Color kBlue{30, 60, 220, 255};

// Alpha is left out, so the result runs from 0 for equal colours to 765 for black against white;
// kRed and kBlue are 190 + 30 + 190 = 410 apart.
int Distance(Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

using testing::PixelsApart;

// Scenes drawn into a 540 x 1200 picture: the layout at half size with 120-pixel bars above and below.
class SceneRendererTest : public ::testing::Test {
  protected:
    SdlLibraries libraries{false};
    Engine engine;
    OffscreenRenderer target{540, 1200};

    // A coloured box whose centre is at `layout` (absolute reference coordinates).
    GameObject& Box(Vec2 layout, Vec2 size, Color color, GameObject* parent = nullptr, Sprite sprite = {}) {
        GameObject& object = engine.CreateObject("Box", parent);
        // Positions are offsets from the parent's centre, or from the layout's centre (540, 960)
        // for a root: a root at (200, 200) gets (-340, -760). The parent's scale is not divided
        // out, so `layout` is met exactly only under an unscaled parent.
        const Vec2 origin = parent ? parent->WorldPosition() : kReferenceLayout * 0.5f;
        object.transform().anchoredPosition = layout - origin;
        object.transform().sizeDelta = size;
        auto& image = object.AddComponent<Image>();
        image.color = color;
        image.sprite = std::move(sprite);
        return object;
    }

    Color Seen(Vec2 layout) {
        const Vec2 p = target.viewport().ToWindow(layout);
        return target.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    Color Background() { return target.context().scene().background; }

    void Draw() { target.Draw(engine); }
};

TEST_F(SceneRendererTest, TheLayoutIsScaledCentredAndFramedByBars) {
    ASSERT_TRUE(target.ok());
    Box({200, 200}, {200, 200}, kRed);
    Draw();
    EXPECT_EQ(Seen({200, 200}), kRed);
    EXPECT_EQ(target.PixelAt(100, 220), kRed);  // layout (200, 200) at half scale below a 120-pixel bar
    EXPECT_EQ(Seen({400, 400}), Background());
    EXPECT_EQ(target.PixelAt(270, 40), target.context().scene().bars);
    EXPECT_EQ(target.PixelAt(270, 1160), target.context().scene().bars);
}

TEST_F(SceneRendererTest, LaterSiblingsAndChildrenAreDrawnOverEarlierOnes) {
    GameObject& below = Box({540, 960}, {300, 300}, kRed);
    Box({540, 960}, {200, 200}, kBlue);
    // All three boxes overlap at the centre. Drawing goes depth first, a parent, its children,
    // then the next root, so the blue box hides the white one until their parent becomes the last
    // sibling.
    GameObject& child = Box({540, 960}, {60, 60}, Color::White(), &below);
    Draw();
    EXPECT_EQ(Seen({540, 960}), kBlue) << "the later root covers the earlier one and its child";
    EXPECT_EQ(Seen({420, 960}), kRed);

    below.SetAsLastSibling();
    Draw();
    EXPECT_EQ(Seen({540, 960}), Color::White()) << "a child is drawn over its parent";
    child.SetActive(false);
    Draw();
    EXPECT_EQ(Seen({540, 960}), kRed) << "a hidden object is not drawn";
    below.SetActive(false);
    Draw();
    EXPECT_EQ(Seen({540, 960}), kBlue);
}

TEST_F(SceneRendererTest, ParentScaleShrinksChildrenTowardsTheParentCentre) {
    GameObject& parent = Box({540, 960}, {10, 10}, Color::Clear());
    parent.transform().localScale = {0.5f, 0.5f};
    GameObject& child = engine.CreateObject("Child", &parent);
    child.transform().anchoredPosition = {200, 0};
    child.transform().sizeDelta = {100, 100};
    child.AddComponent<Image>().color = kRed;
    Draw();
    EXPECT_EQ(Seen({640, 960}), kRed);          // 200 units right at half scale
    // The child now covers 615 to 665; at full size around the same centre it would cover 590 to
    // 690 and this point would be red.
    EXPECT_EQ(Seen({685, 960}), Background());  // the child is 50 units wide now
}

TEST_F(SceneRendererTest, HorizontalAndRadialFillsShowOnlyTheirShare) {
    GameObject& bar = Box({540, 500}, {400, 100}, kRed);
    auto& barImage = *bar.GetComponent<Image>();
    barImage.fillMethod = FillMethod::Horizontal;
    // The bar covers x 340 to 740 and fills from the left, so half of it ends at 540: 400 is
    // filled and 680 is not.
    barImage.SetFillAmount(0.5f);
    GameObject& ring = Box({540, 1200}, {400, 400}, kBlue, nullptr, art::Circle());
    auto& ringImage = *ring.GetComponent<Image>();
    ringImage.fillMethod = FillMethod::Radial;
    ringImage.SetFillAmount(0.25f);
    Draw();
    EXPECT_EQ(Seen({400, 500}), kRed);
    EXPECT_EQ(Seen({680, 500}), Background());
    // The ring has its centre at (540, 1200) and a radius of 200. This point is 80 to the right
    // and 80 up, about 113 from the centre; the next two lie as far out in the lower quarters.
    EXPECT_LT(Distance(Seen({620, 1120}), kBlue), 30) << "the quarter from twelve to three o'clock";
    EXPECT_EQ(Seen({460, 1280}), Background());
    EXPECT_EQ(Seen({620, 1280}), Background());

    ringImage.SetFillAmount(1.0f);
    Draw();
    EXPECT_LT(Distance(Seen({460, 1280}), kBlue), 30);
}

TEST_F(SceneRendererTest, HeldButtonsDarkenAndDisabledOnesGreyOut) {
    GameObject& object = Box({540, 960}, {300, 150}, kRed);
    auto& button = object.AddComponent<Button>();
    Draw();
    const Color normal = Seen({540, 960});
    button.isHeld = true;
    Draw();
    const Color held = Seen({540, 960});
    EXPECT_LT(held.r, normal.r);
    // At rest the button reaches 690, so 685 is 5 units inside it. Background here means that
    // holding shrinks the half width of 150 below 145.
    EXPECT_EQ(Seen({540 + 145, 960}), Background()) << "a held button shrinks a little";
    button.isHeld = false;
    button.interactable = false;
    Draw();
    const Color disabled = Seen({540, 960});
    EXPECT_LT(disabled.r, held.r);
    EXPECT_GT(Distance(disabled, normal), 100);
}

TEST_F(SceneRendererTest, TheGlyphOfADisabledButtonStaysReadableOnItsGreyedBody) {
    GameObject& object = Box({540, 960}, {300, 150}, kRed);
    Box({540, 960}, {60, 20}, Color::White(), &object);  // the button's "-"
    object.AddComponent<Button>().interactable = false;
    Draw();
    const Color body = Seen({540 + 100, 960});
    const Color glyph = Seen({540, 960});
    EXPECT_GT(Distance(body, kRed), 100) << "the body greys out";
    EXPECT_GT(Distance(glyph, body), 240) << "the glyph keeps its contrast";
}

TEST_F(SceneRendererTest, LabelsDrawInsideTheirBoxInTheirColour) {
    GameObject& object = engine.CreateObject("Label");
    // The label keeps its default place in the middle of the layout, so its box is 140 to 940 by
    // 860 to 1060, which is 70 to 470 by 550 to 650 in pixels.
    object.transform().sizeDelta = {800, 200};
    auto& label = object.AddComponent<Text>();
    label.text = "TIRAVEL 1234";
    label.fontSize = 120;
    label.color = Color::White();
    label.bold = true;
    Draw();
    int inside = 0;
    int outside = 0;
    for (int x = 0; x < 540; ++x) {
        for (int y = 120; y < 1080; ++y) {
            if (Distance(target.PixelAt(x, y), Color::White()) < 60) {
                const bool inBox = x >= 70 && x < 470 && y >= 550 && y < 650;
                (inBox ? inside : outside) += 1;
            }
        }
    }
    // Both counts are needed: a label that draws nothing would also leave nothing outside.
    EXPECT_GT(inside, 500);
    EXPECT_EQ(outside, 0);
}

TEST_F(SceneRendererTest, ALongLabelWrapsOrShrinksToStayInItsBox) {
    GameObject& object = engine.CreateObject("Label");
    object.transform().sizeDelta = {300, 200};
    auto& label = object.AddComponent<Text>();
    label.text = "A rather long sentence that cannot fit on a single line of this box";
    label.fontSize = 60;
    label.color = Color::White();
    Draw();
    for (int y = 120; y < 1080; ++y) {
        for (int x = 0; x < 540; ++x) {
            // In pixels the box is 195 to 345 by 550 to 650; the check allows 5 pixels more above
            // and below and none at the sides.
            const bool inBox = x >= 195 && x < 345 && y >= 545 && y < 655;
            if (!inBox) {
                ASSERT_GT(Distance(target.PixelAt(x, y), Color::White()), 60) << x << "," << y;
            }
        }
    }
}

// "ACHETER" on a narrow buy button: smaller on one line, never "ACHETE" over "R".
TEST_F(SceneRendererTest, AWordWiderThanItsBoxShrinksRatherThanBreaks) {
    GameObject& object = engine.CreateObject("Label");
    object.transform().sizeDelta = {200, 200};
    auto& label = object.AddComponent<Text>();
    label.text = "ACHETER";
    label.fontSize = 60;
    label.bold = true;
    label.color = Color::White();
    Draw();
    // The starting values are crossed: if no pixel of the word is found, top stays at 1200 and
    // bottom at 0, and the assertion after the loop fails.
    int top = 1200;
    int bottom = 0;
    for (int y = 120; y < 1080; ++y) {
        for (int x = 0; x < 540; ++x) {
            if (Distance(target.PixelAt(x, y), Color::White()) < 60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_LE(top, bottom) << "the word is drawn";
    EXPECT_LT(bottom - top, 30) << "one line, lower than the 30-pixel size it asked for";
}

TEST_F(SceneRendererTest, ScrollListsClipTheirItems) {
    GameObject& list = Box({540, 960}, {400, 200}, Color::Clear());
    list.AddComponent<ScrollList>();
    GameObject& content = engine.CreateObject("Content", &list);
    GameObject& item = engine.CreateObject("Item", &content);
    item.transform().anchoredPosition = {0, 0};
    // The list shows y 860 to 1060 and the item covers 660 to 1260, so 1000 is in both, while 1150
    // and 780 are in the item alone.
    item.transform().sizeDelta = {300, 600};
    item.AddComponent<Image>().color = kRed;
    Draw();
    EXPECT_EQ(Seen({540, 1000}), kRed);
    EXPECT_EQ(Seen({540, 1150}), Background()) << "the part below the list is cut off";
    EXPECT_EQ(Seen({540, 780}), Background()) << "and so is the part above";
}

TEST_F(SceneRendererTest, StretchedPanelsKeepRoundCornersAndUnknownPicturesStayVisible) {
    // The panel covers 140 to 940 by 450 to 750, which puts the sample at (142, 452) two units
    // inside its corner on both axes.
    Box({540, 600}, {800, 300}, kBlue, nullptr, art::Panel());
    Box({540, 1300}, {200, 200}, kRed, nullptr, Sprite{"no_such_picture", nullptr});
    Draw();
    EXPECT_LT(Distance(Seen({540, 600}), kBlue), 10);
    EXPECT_EQ(Seen({142, 452}), Background()) << "the rounded corner is not filled";
    EXPECT_EQ(Seen({540, 1300}), kRed);
}

TEST_F(SceneRendererTest, TogglesShowTheirState) {
    GameObject& object = engine.CreateObject("Switch");
    object.transform().sizeDelta = {400, 100};
    // The first picture is taken without setting the toggle and is read as on, so a new toggle
    // starts switched on. The sample point works out at x 619, in the right half of a toggle that
    // spans 340 to 740.
    auto& toggle = object.AddComponent<Toggle>();
    Draw();
    // The switch sits at the right end: its track is green when on, grey when off.
    const Color on = Seen({540 + 200 - 15 - 126 + 20, 960});
    toggle.SetIsOn(false);
    Draw();
    const Color off = Seen({540 + 200 - 15 - 126 + 20, 960});
    EXPECT_GT(on.g, on.r + 60);
    EXPECT_LT(std::abs(off.g - off.r), 30);
}

TEST_F(SceneRendererTest, TheSignatureFollowsWhatIsDrawn) {
    GameObject& object = Box({540, 960}, {100, 100}, kRed);
    auto& label = object.AddComponent<Text>();
    const auto base = SceneRenderer::Signature(engine);
    EXPECT_EQ(SceneRenderer::Signature(engine), base);
    // Takes the signature on both sides of `change`. The changes pile up on one object, so hiding
    // it comes last, and the earlier ones act on an object that is still drawn.
    const auto changes = [&](auto&& change) {
        const auto before = SceneRenderer::Signature(engine);
        change();
        return SceneRenderer::Signature(engine) != before;
    };
    EXPECT_TRUE(changes([&] { object.transform().anchoredPosition.x += 1; }));
    EXPECT_TRUE(changes([&] { label.text = "6"; }));
    EXPECT_TRUE(changes([&] { object.GetComponent<Image>()->SetFillAmount(0.5f); }));
    EXPECT_TRUE(changes([&] { object.GetComponent<Image>()->sprite = art::DiceFace(3); }));
    EXPECT_TRUE(changes([&] { object.SetActive(false); }));
    EXPECT_FALSE(changes([] {}));
}

// The kept frame: a frame redraws only where something changed, over a still layer holding what has kept
// still at the start of the draw order, and looks as if it had been drawn whole.
class KeptFrameTest : public SceneRendererTest {
  protected:
    // The same scene drawn whole by a renderer that has never drawn it.
    PixelImage DrawnWhole() {
        // The renderer is new at each call, so it has neither a kept frame nor a still layer to
        // reuse; it reads the same engine as `target` and so sees the same objects.
        OffscreenRenderer fresh{540, 1200};
        fresh.Draw(engine);
        return fresh.Capture();
    }

    void DrawFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            Draw();
        }
    }

    // Both figures belong to the latest Draw: a frame in which nothing changed reports 0 pixels
    // redrawn, and the still length counts objects from the start of the draw order.
    std::int64_t Redrawn() { return target.context().scene().redrawnPixels(); }
    std::size_t StillLength() { return target.context().scene().stillLength(); }
    static constexpr std::int64_t kOutput = 540 * 1200;
};

TEST_F(KeptFrameTest, OnlyWhatMovesIsRedrawnOverTheStillLayerAndTheFrameLooksTheSame) {
    Box({300, 300}, {400, 400}, kRed);
    Box({700, 900}, {300, 300}, kBlue, nullptr, art::Panel());
    GameObject& moving = Box({500, 1500}, {200, 200}, kRed);
    for (int frame = 0; frame < 15; ++frame) {
        // Ten layout units are 5 pixels, so the old and the new place together take 105 by 100
        // pixels. A pixel of room on each side makes 107 by 102, and rounding brings the limit
        // below to 108 by 103.
        moving.transform().anchoredPosition.x += 10;
        Draw();
    }
    EXPECT_EQ(StillLength(), 2u) << "the two still boxes, not the moving one";
    // The box is 100 pixels wide at half scale and moved 5: where it was and where it is, with a pixel
    // of room around and the rounding to whole pixels.
    EXPECT_LE(Redrawn(), 108 * 103);
    EXPECT_EQ(target.Capture().rgba, DrawnWhole().rgba);

    Draw();
    EXPECT_EQ(Redrawn(), 0) << "nothing changed";
}

TEST_F(KeptFrameTest, AChangeInsideTheStillLayerIsDrawnAtOnce) {
    GameObject& first = Box({300, 300}, {400, 400}, kRed);
    Box({700, 900}, {300, 300}, kBlue);
    DrawFrames(15);
    ASSERT_EQ(StillLength(), 2u);

    // The changed box is first in the draw order, so no still object comes before it and the
    // layer's length falls to 0 in the same frame.
    first.GetComponent<Image>()->color = kBlue;
    Draw();
    EXPECT_EQ(Seen({300, 300}), kBlue);
    EXPECT_EQ(StillLength(), 0u);
    EXPECT_EQ(target.Capture().rgba, DrawnWhole().rgba);

    first.SetActive(false);
    Draw();
    EXPECT_EQ(Seen({300, 300}), Background());
    DrawFrames(15);
    EXPECT_EQ(StillLength(), 1u);
    EXPECT_EQ(target.Capture().rgba, DrawnWhole().rgba);
}

TEST_F(KeptFrameTest, AnObjectAddedAfterTheStillLayerIsDrawnOverIt) {
    Box({300, 300}, {400, 400}, kRed);
    DrawFrames(15);
    ASSERT_EQ(StillLength(), 1u);
    // The new box is 50 by 50 pixels, 2500 in all. The limit of 648000 / 50 = 12960 leaves room
    // for that, but not for the 200 by 200 pixels of the red box beneath.
    Box({300, 300}, {100, 100}, kBlue);
    Draw();
    EXPECT_EQ(Seen({300, 300}), kBlue);
    EXPECT_EQ(Seen({200, 200}), kRed);
    EXPECT_LT(Redrawn(), kOutput / 50);
}

TEST_F(KeptFrameTest, ObjectsThatChangePlaceInTheDrawOrderAreRedrawnWhereTheyOverlap) {
    GameObject& lower = Box({400, 600}, {300, 300}, kRed);
    Box({500, 700}, {300, 300}, kBlue);
    Box({800, 1500}, {200, 200}, kBlue);
    DrawFrames(3);
    // Only the order changes here, no object's own look or place. The two boxes overlap from (350,
    // 550) to (550, 750), which is 100 by 100 pixels, well under the limit of 64800.
    lower.SetAsLastSibling();
    Draw();
    EXPECT_EQ(Seen({450, 650}), kRed) << "now over the blue one";
    EXPECT_LT(Redrawn(), kOutput / 10);
    EXPECT_EQ(target.Capture().rgba, DrawnWhole().rgba);
}

TEST_F(KeptFrameTest, ALabelThatGrowsIsRedrawnWhereItReaches) {
    // The blue box reaches 50 units beyond the label on all sides, so in the counted area a pixel
    // that is not exactly kBlue belongs to the text.
    Box({540, 960}, {900, 300}, kBlue);
    GameObject& object = engine.CreateObject("Label");
    object.transform().anchoredPosition = {0, 0};
    object.transform().sizeDelta = {800, 200};
    auto& label = object.AddComponent<Text>();
    label.text = "1";
    label.fontSize = 120;
    // Pixels of the text in the right part of the label's box, where only a long text reaches.
    const auto inkOnTheRight = [&] {
        int ink = 0;
        for (int y = 560; y < 640; ++y) {
            for (int x = 320; x < 420; ++x) {
                ink += target.PixelAt(x, y) == kBlue ? 0 : 1;
            }
        }
        return ink;
    };
    DrawFrames(3);
    label.text = "12345678";
    Draw();
    EXPECT_GT(inkOnTheRight(), 100);
    EXPECT_EQ(target.Capture().rgba, DrawnWhole().rgba);
    // When the text shrinks, the area of the old text has to be redrawn as well; with only the new
    // text's area, digits of the long one would stay behind.
    label.text = "8";
    Draw();
    EXPECT_EQ(inkOnTheRight(), 0);
    EXPECT_EQ(target.Capture().rgba, DrawnWhole().rgba);
}

TEST_F(KeptFrameTest, ItemsOfAScrolledListStayCutToTheList) {
    Box({540, 960}, {1000, 1000}, kBlue);
    GameObject& list = Box({540, 960}, {400, 300}, Color::Clear());
    auto& scroll = list.AddComponent<ScrollList>();
    scroll.spacing = 20;
    for (int i = 0; i < 6; ++i) {
        // The six items are created at one place and Layout spaces them out, so it has to run
        // after the loop. They take 6 * 120 + 5 * 20 = 820 units in a list 300 high, which leaves
        // enough to scroll.
        Box({540, 960}, {300, 120}, i % 2 == 0 ? kRed : Color::White(), &scroll.content());
    }
    scroll.Layout();
    DrawFrames(12);
    for (int frame = 0; frame < 5; ++frame) {
        // 37 units are 18.5 pixels, so a single step moves the items by a part of a pixel as well.
        scroll.ScrollBy(37);
        Draw();
        EXPECT_EQ(target.Capture().rgba, DrawnWhole().rgba) << "frame " << frame;
    }
    EXPECT_EQ(Seen({540, 1150}), kBlue) << "below the list";

    list.transform().sizeDelta.y = 500;  // the items stay where they are, more of them shows
    Draw();
    EXPECT_NE(Seen({540, 1150}), kBlue);
    EXPECT_EQ(target.Capture().rgba, DrawnWhole().rgba);
}

TEST_F(KeptFrameTest, PicturesDrawnAgainAtTheSameSizeLookAsWhenScaledEachFrame) {
    GameObject& avatar = Box({300, 300}, {230, 230}, Color::White(), nullptr, art::Avatar(1));
    GameObject& panel = Box({700, 900}, {330, 170}, kBlue, nullptr, art::Panel());
    for (int frame = 0; frame < 4; ++frame) {
        avatar.transform().anchoredPosition.x += 20;  // moving, so drawn in every frame
        panel.transform().anchoredPosition.y += 20;
        Draw();
        // The limit lets fewer than 648 of the 648000 pixels differ, and PixelsApart counts a
        // pixel only when its three colour channels differ by more than 48 in sum.
        EXPECT_LT(PixelsApart(target.Capture(), DrawnWhole()), 0.001) << "frame " << frame;
    }
}

// Rings pulsing between still pieces and over a still picture: each frame redraws the rings' boxes, cut
// through the pictures around them, and still looks like a whole frame.
TEST_F(KeptFrameTest, PulsingPiecesAmongStillOnesLookAsIfDrawnWhole) {
    Box({540, 960}, {1000, 1000}, Color::White(), nullptr, art::Avatar(2));
    std::vector<GameObject*> rings;
    for (int i = 0; i < 6; ++i) {
        const Vec2 at{240.0f + 120.0f * static_cast<float>(i), 700.0f + 90.0f * static_cast<float>(i % 3)};
        rings.push_back(&Box(at, {130, 130}, kBlue, nullptr, art::Circle()));
        Box(at, {80, 80}, Color::White(), nullptr, art::Panel());
    }
    for (int frame = 0; frame < 30; ++frame) {
        for (std::size_t i = 0; i < rings.size(); ++i) {
            const float scale =
                1.0f + 0.12f * std::sin(0.4f * static_cast<float>(frame + 3 * static_cast<int>(i)));
            // The offset of 3 * i keeps the rings out of step. The scale stays between 0.88 and
            // 1.12, so a ring is at most about 146 units, or 73 pixels, wide.
            rings[i]->transform().localScale = {scale, scale};
        }
        Draw();
        ASSERT_LT(PixelsApart(target.Capture(), DrawnWhole()), 0.001) << "frame " << frame;
    }
    // The first ring is second in the draw order and keeps changing, so the layer ends before it,
    // however many still panels follow.
    EXPECT_EQ(StillLength(), 1u) << "the picture under the first ring";
    EXPECT_LT(Redrawn(), kOutput / 10);
}

// The kept frame on a renderer of the graphics API (OpenGL: what SDL picks in a window under X when it
// can), where the kept frame and the still layer are render targets of that API.
TEST(KeptFrameOnOpenGl, MovingPiecesOverStillOnesLookAsIfDrawnWhole) {
    SdlLibraries libraries{true};
    // The hint is global to SDL and is read when a renderer is created, so it must be set before
    // that; it is cleared on both ways out for the tests that follow.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_Window* window =
        SDL_CreateWindow("kept frame", 0, 0, 540, 960, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_RendererInfo info{};
    // The hint is only a request: SDL can hand back a renderer of another driver, so the name is
    // checked too.
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 ||
        std::string(info.name) != "opengl") {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        GTEST_SKIP() << "no OpenGL renderer here";
    }
    const Vec2 size{540, 960};
    Engine engine;
    const auto piece = [&](Vec2 at, Vec2 extent, Color color, Sprite sprite) -> GameObject& {
        GameObject& object = engine.CreateObject("Piece");
        object.transform().anchoredPosition = at - kReferenceLayout * 0.5f;
        object.transform().sizeDelta = extent;
        auto& image = object.AddComponent<Image>();
        image.color = color;
        image.sprite = std::move(sprite);
        return object;
    };
    piece({540, 960}, {1000, 1000}, Color::White(), art::Avatar(2));
    GameObject& ring = piece({400, 800}, {200, 200}, kBlue, art::Circle());
    piece({400, 800}, {120, 120}, Color::White(), art::Panel());
    {
        // The contexts live in an inner scope so that they are gone before the renderer they draw
        // with is destroyed.
        RenderContext kept(renderer, SDL_GetWindowPixelFormat(window));
        for (int frame = 0; frame < 20; ++frame) {
            const float scale = 1.0f + 0.1f * std::sin(0.5f * static_cast<float>(frame));
            ring.transform().localScale = {scale, scale};
            ring.transform().anchoredPosition.x += 7;
            kept.Draw(engine, size, 0);
        }
        EXPECT_EQ(kept.scene().stillLength(), 1u);
        EXPECT_LT(kept.scene().redrawnPixels(), 540 * 960 / 10);
        // Read before the fresh context draws, because both contexts use the same renderer and the
        // second drawing would replace the first.
        const PixelImage shown = kept.ReadPixels(size);
        RenderContext fresh(renderer, SDL_GetWindowPixelFormat(window));
        fresh.Draw(engine, size, 0);
        EXPECT_LT(PixelsApart(shown, fresh.ReadPixels(size)), 0.001);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
}

}  // namespace
}  // namespace tiravel::sdl
