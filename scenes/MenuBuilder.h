/*
 * Supplies the shared building blocks of the menu's screens: pictures, labels, buttons, input
 * fields, windows and waiting indicators, all placed by their centre relative to the parent.
 * Builder carries the engine, canvas and language, and its larger parts are made from the smaller
 * ones, so fixed texts end up in Label and are registered with Language there. A window is made by
 * Window first and then given its button by CloseButton, which relies on the panel and MenuWindow
 * that Window created.
 */
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "menus/Language.h"
#include "menus/MenuEffects.h"
#include "menus/MenuWindow.h"
#include "platform/ArtNames.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/InputField.h"
#include "platform/UiHelpers.h"
#include "platform/Widgets.h"
#include "scenes/Palette.h"

namespace tiravel::menuui {

using ui::AddImage;
using ui::Place;

// The menu scene's look: colours and sizes its screens share.
using art::kGrey;
using art::kMuted;
using art::kPurple;
using art::kShade;
using art::kSubtle;
using art::kWarning;
using palette::kBar;
using palette::kBlue;
using palette::kGold;
using palette::kGreen;
using palette::kIdle;
using palette::kNavy;
using palette::kRed;
using palette::kSocialDarkBlue;
inline constexpr int kBodyText = 42;

// Turns raycastTarget off so that a decoration does not take the clicks meant for the button or
// panel it lies on.
inline GameObject& AddPicture(GameObject& parent, std::string name, Sprite sprite, Color color, Vec2 position,
                              Vec2 size) {
    GameObject& object = Place(parent.CreateChild(std::move(name)), position, size);
    AddImage(object, std::move(sprite), color).raycastTarget = false;
    return object;
}

// The scene's builder: it knows the language, so every fixed label is shown in the player's language
// and follows a change of it.
class Builder {
  public:
    // Keeps references only, so all three objects must outlive the builder.
    Builder(Engine& engine, GameObject& canvas, Language& language)
        : engine_(engine), canvas_(canvas), language_(language) {}

    // Creates the label empty and leaves its text to Language, which knows it by key from then on.
    Text& Label(GameObject& parent, std::string name, std::string_view key, int fontSize, Color color,
                Vec2 position, Vec2 size, bool bold = false) {
        Text& label = Plain(parent, std::move(name), "", fontSize, color, position, size, bold);
        language_.Register(std::string(key), label);
        return label;
    }

    // For text the program writes itself, such as names and amounts. Nothing is registered, so a
    // change of language does not reach it through the builder.
    static Text& Plain(GameObject& parent, std::string name, std::string text, int fontSize, Color color,
                       Vec2 position, Vec2 size, bool bold = false) {
        return ui::AddLabel(parent, std::move(name), std::move(text), fontSize, color, position, size, bold);
    }

    // The label is inset so that its text keeps off the rounded edge: a 420 by 130 button leaves
    // 390 by 114 for it. The caller adds the click handler to the returned Button.
    Button& TextButton(GameObject& parent, std::string name, std::string_view key, Vec2 position, Vec2 size,
                       Color color, int fontSize = 48, Color textColor = art::kLightText) {
        GameObject& object = Place(parent.CreateChild(std::move(name)), position, size);
        AddImage(object, art::Button(), color);
        Label(object, "Label", key, fontSize, textColor, {0, -4}, size - Vec2{30, 16}, true);
        return object.AddComponent<Button>();
    }

    // A round button with a pictogram.
    static Button& IconButton(GameObject& parent, std::string name, std::string_view icon, Vec2 position,
                              float side, Color color) {
        GameObject& object = Place(parent.CreateChild(std::move(name)), position, {side, side});
        AddImage(object, art::Circle(), color);
        // The pictogram takes 62 percent of the side, so 100 gives 62, and lets clicks through to
        // the round image beneath.
        AddPicture(object, "Icon", art::Icon(icon), Color::White(), {0, 0}, Vec2{side, side} * 0.62f);
        return object.AddComponent<Button>();
    }

    // A window: a shade over the whole screen that catches clicks, and a panel in the middle.
    GameObject& Window(std::string_view name, Vec2 panelSize, std::string_view titleKey) {
        // Returned hidden. Content belongs under the child named "Panel", a name that CloseButton
        // looks up.
        GameObject& window = Place(canvas_.CreateChild(std::string(name)), {0, 0}, kReferenceLayout);
        AddImage(window, Sprite{}, kShade);
        window.AddComponent<MenuWindow>();
        GameObject& panel = Place(window.CreateChild("Panel"), {0, 0}, panelSize);
        AddImage(panel, art::Panel(), art::kPanel);
        // The title stays clear of the close button.
        Label(panel, "Title", titleKey, 58, art::kPanelText, TitlePosition(panelSize),
              {panelSize.x - 300, 90}, true);
        window.SetActive(false);
        return window;
    }

    // Gives a window's panel another size, its title and close button kept at the top.
    static void ResizePanel(GameObject& panel, Vec2 size) {
        // Finds the children by the names Window and CloseButton gave them; a panel that lacks one
        // is still resized. Other content keeps its place relative to the centre.
        panel.transform().sizeDelta = size;
        if (GameObject* title = panel.Find("Title")) {
            title->transform().anchoredPosition = TitlePosition(size);
        }
        if (GameObject* close = panel.Find("Close")) {
            close->transform().anchoredPosition = ClosePosition(size);
        }
    }

    // The round close button at the panel's top-right corner.
    Button& CloseButton(GameObject& window) {
        // Needs a window made by Window: neither the panel nor the MenuWindow is checked for null.
        // The click handler keeps the MenuWindow's plain pointer, so the button must not outlive
        // that component.
        GameObject& panel = *window.Find("Panel");
        GameObject& object =
            Place(panel.CreateChild("Close"), ClosePosition(panel.transform().sizeDelta), {96, 96});
        AddImage(object, art::Circle(), kRed);
        Plain(object, "X", "X", 50, art::kLightText, {0, -2}, {80, 80}, true);
        auto& button = object.AddComponent<Button>();
        MenuWindow* menuWindow = window.GetComponent<MenuWindow>();
        button.onClick.AddListener([menuWindow] { menuWindow->Back(); });
        return button;
    }

    InputField& Field(GameObject& parent, std::string name, std::string_view placeholderKey, Vec2 position,
                      Vec2 size, std::size_t limit) {
        GameObject& object = Place(parent.CreateChild(std::move(name)), position, size);
        AddImage(object, art::Button(), kGrey);
        auto& field = object.AddComponent<InputField>();
        field.characterLimit = limit;
        // An empty key means a field without a placeholder.
        if (!placeholderKey.empty()) {
            language_.RegisterPlaceholder(std::string(placeholderKey), field);
        }
        Text& text = Plain(object, "Text", "", 48, art::kPanelText, {0, 0}, size - Vec2{50, 20});
        text.alignment = TextAlignment::Left;
        return field;
    }

    static GameObject& Spinner(GameObject& parent, Vec2 position, float radius) {
        GameObject& spinner = Place(parent.CreateChild("Waiting"), position, {radius * 2, radius * 2});
        constexpr int kDots = 8;
        for (int i = 0; i < kDots; ++i) {
            // Dots stand 45 degrees apart, starting at the top. Their size follows the radius: 50
            // gives dots 21 wide.
            const float angle = static_cast<float>(i) * 6.2831853f / kDots - 1.5707963f;
            AddPicture(spinner, "Dot", art::Circle(), art::kAccent,
                       Vec2{std::cos(angle), std::sin(angle)} * radius, {radius * 0.42f, radius * 0.42f});
        }
        // Qualified because inside Builder the name Spinner means this function. The indicator
        // starts hidden and the caller shows it.
        spinner.AddComponent<tiravel::Spinner>();
        spinner.SetActive(false);
        return spinner;
    }

    Engine& engine() { return engine_; }
    GameObject& canvas() { return canvas_; }
    Language& language() { return language_; }

  private:
    // Both positions count from the panel's centre with y growing downwards. For a 900 by 700
    // panel the title is at (0, -260) and the close button at (380, -280). The button reaches 118
    // in from the right edge, inside the 150 that the title leaves free on each side.
    static Vec2 TitlePosition(Vec2 panelSize) { return {0, -panelSize.y / 2 + 90}; }
    static Vec2 ClosePosition(Vec2 panelSize) { return {panelSize.x / 2 - 70, -panelSize.y / 2 + 70}; }

    Engine& engine_;
    GameObject& canvas_;
    Language& language_;
};

// The object must already have a Button, as the result of the lookup is used unchecked.
inline void OnClick(GameObject& object, std::function<void()> action) {
    object.GetComponent<Button>()->onClick.AddListener(std::move(action));
}

}  // namespace tiravel::menuui
