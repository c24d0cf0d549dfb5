/*
 * Hands hand-made SDL events to InputTranslator, with no window open, and checks what comes out,
 * along with the Viewport that maps window pixels to a layout of 1080 by 1920 units. Pointer,
 * scroll, key and text input is appended to a list, while requests to the program itself
 * (screenshot, quit, pause) come back in the result of Translate. The translator remembers a press
 * until its release, so the order of the events in a test matters.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "platform/sdl/InputTranslator.h"
#include "platform/sdl/Viewport.h"

namespace tiravel::sdl {
namespace {

TEST(ViewportTest, FitsTheLayoutAndLetterboxesTheLongSide) {
    struct Case {
        Vec2 window;
        float scale;
        Vec2 offset;
    };
    // The smaller of the two ratios sets the scale and the rest is split evenly. For 540 x 1200
    // the ratios are 0.5 and 0.625, so the layout takes 960 of the height and 240 / 2 = 120 is
    // left above it. For 1000 x 960 it takes 540 of the width, which leaves 230 on each side.
    for (const Case& c : {Case{{540, 960}, 0.5f, {0, 0}}, Case{{540, 1200}, 0.5f, {0, 120}},
                          Case{{1000, 960}, 0.5f, {230, 0}}, Case{{1080, 1920}, 1.0f, {0, 0}}}) {
        const Viewport view = Viewport::Fit(c.window);
        EXPECT_FLOAT_EQ(view.scale, c.scale);
        EXPECT_FLOAT_EQ(view.offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(view.offset.y, c.offset.y);
        const Vec2 layout{300, 1700};
        const Vec2 back = view.ToLayout(view.ToWindow(layout));
        // A tolerance, because scaling there and back may round.
        EXPECT_NEAR(back.x, layout.x, 1e-3);
        EXPECT_NEAR(back.y, layout.y, 1e-3);
    }
    const Viewport barred = Viewport::Fit({540, 1200});
    EXPECT_FALSE(barred.Shows(barred.ToLayout({270, 60})));  // in the bar above the layout
    EXPECT_TRUE(barred.Shows(barred.ToLayout({270, 600})));
}

class InputTranslatorTest : public ::testing::Test {
  protected:
    InputTranslator translator;
    Viewport view = Viewport::Fit({540, 1200});  // half scale, 120 pixels of bar on top
    // Gathers the events of all calls in a test; nothing clears it in between, so the sizes
    // checked are totals.
    std::vector<InputEvent> out;

    void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event event{};
        event.type = type;
        // Motion and button data are different members of the SDL_Event union, so the coordinates
        // must go into the one that matches the type.
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.button = button;
            event.button.x = x;
            event.button.y = y;
        }
        translator.Translate(event, view, out);
    }

    InputTranslator::Result Key(SDL_Keycode key, Uint16 mod = 0) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        return translator.Translate(event, view, out);
    }
};

TEST_F(InputTranslatorTest, AClickBecomesAPressAndReleaseAtTheLayoutPoint) {
    Mouse(SDL_MOUSEBUTTONDOWN, 270, 600);
    Mouse(SDL_MOUSEMOTION, 273, 602);  // a hand's jitter is no drag
    Mouse(SDL_MOUSEBUTTONUP, 273, 602);
    ASSERT_EQ(out.size(), 2u);
    const auto& down = std::get<PointerDown>(out[0]);
    // The bar is taken off before scaling: 270 / 0.5 = 540 and (600 - 120) / 0.5 = 960.
    EXPECT_FLOAT_EQ(down.position.x, 540);
    EXPECT_FLOAT_EQ(down.position.y, 960);
    EXPECT_TRUE(std::holds_alternative<PointerUp>(out[1]));
}

TEST_F(InputTranslatorTest, OtherButtonsAndAReleaseWithoutPressDoNothing) {
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_RIGHT);
    // This release is of the left button, the helper's default, which was never pressed.
    Mouse(SDL_MOUSEBUTTONUP, 100, 100);
    EXPECT_TRUE(out.empty());
}

TEST_F(InputTranslatorTest, DraggingScrollsByTheDistanceInLayoutUnits) {
    Mouse(SDL_MOUSEBUTTONDOWN, 270, 600);
    Mouse(SDL_MOUSEMOTION, 270, 580);
    Mouse(SDL_MOUSEMOTION, 270, 570);
    Mouse(SDL_MOUSEBUTTONUP, 270, 570);
    // Only the sum is checked, not how many scroll events carry it. The moves of 20 and 10 pixels
    // give 40 + 20 units, so the part that first turned the press into a drag counts too.
    float scrolled = 0;
    for (const InputEvent& event : out) {
        if (const auto* scroll = std::get_if<Scroll>(&event)) {
            scrolled += scroll->delta;
            EXPECT_FLOAT_EQ(scroll->position.y, 960);  // where the drag began
        }
    }
    EXPECT_FLOAT_EQ(scrolled, 60);  // 30 window pixels up at half scale: the content moves up 60
}

TEST_F(InputTranslatorTest, KeysOfTheGame) {
    Key(SDLK_ESCAPE);
    Key(SDLK_AC_BACK);
    Key(SDLK_BACKSPACE);
    Key(SDLK_RETURN);
    // A letter's key press yields no event, as text arrives through SDL_TEXTINPUT; F12 only sets a
    // flag. Six keys thus leave four events.
    Key(SDLK_a);
    EXPECT_TRUE(Key(SDLK_F12).screenshot);
    ASSERT_EQ(out.size(), 4u);
    // Qualified, because the fixture's own Key method hides the enum inside the test.
    EXPECT_EQ(std::get<KeyPress>(out[0]).key, tiravel::Key::Back);
    EXPECT_EQ(std::get<KeyPress>(out[1]).key, tiravel::Key::Back);
    EXPECT_EQ(std::get<KeyPress>(out[2]).key, tiravel::Key::Backspace);
    EXPECT_EQ(std::get<KeyPress>(out[3]).key, tiravel::Key::Enter);
}

TEST_F(InputTranslatorTest, TypedTextAndClosingTheWindow) {
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    // The last two bytes are one accented letter in UTF-8 and must come through unchanged.
    SDL_strlcpy(typed.text.text, "Ludo\xC3\xA9", sizeof typed.text.text);
    translator.Translate(typed, view, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::get<TextEntered>(out[0]).text, "Ludo\xC3\xA9");

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(translator.Translate(quit, view, out).quit);
}

TEST_F(InputTranslatorTest, AMinimisedOrHiddenWindowPausesAndItsReturnResumes) {
    struct Case {
        Uint8 windowEvent;
        // No value means that the event says nothing about pausing, which differs from false, a
        // request to resume.
        std::optional<bool> paused;
    };
    for (const Case& c :
         {Case{SDL_WINDOWEVENT_MINIMIZED, true}, Case{SDL_WINDOWEVENT_HIDDEN, true},
          Case{SDL_WINDOWEVENT_RESTORED, false}, Case{SDL_WINDOWEVENT_SHOWN, false},
          Case{SDL_WINDOWEVENT_FOCUS_LOST, std::nullopt}, Case{SDL_WINDOWEVENT_MOVED, std::nullopt}}) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = c.windowEvent;
        // Cast to int, as a Uint8 would be printed as a character.
        EXPECT_EQ(translator.Translate(event, view, out).paused, c.paused) << int(c.windowEvent);
    }
}

}  // namespace
}  // namespace tiravel::sdl
