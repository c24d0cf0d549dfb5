#pragma once

#include <string>
#include <vector>

#include "platform/ArtNames.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Text.h"

namespace tiravel::ui {

// Builders of screen pieces: an object placed at its position with its size, a picture on it, a label as
// a new child.
inline GameObject& Place(GameObject& object, Vec2 position, Vec2 size) {
    object.transform().anchoredPosition = position;
    object.transform().sizeDelta = size;
    return object;
}

inline Image& AddImage(GameObject& object, Sprite sprite, Color color) {
    auto& image = object.AddComponent<Image>();
    image.sprite = std::move(sprite);
    image.color = color;
    return image;
}

inline Text& AddLabel(GameObject& parent, std::string name, std::string text, int fontSize, Color color,
                      Vec2 position, Vec2 size, bool bold = false) {
    GameObject& object = Place(parent.CreateChild(std::move(name)), position, size);
    auto& label = object.AddComponent<Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    label.bold = bold;
    return label;
}

// A button with its label: a rounded shape in `color`, the text in white.
inline Button& AddTextButton(GameObject& parent, std::string name, std::string text, Vec2 position, Vec2 size,
                             Color color, int fontSize = 46) {
    GameObject& object = Place(parent.CreateChild(std::move(name)), position, size);
    AddImage(object, art::Button(), color);
    AddLabel(object, "Label", std::move(text), fontSize, art::kLightText, {0, -4}, size - Vec2{30, 16}, true);
    return object.AddComponent<Button>();
}

// A one-line text field on a rounded background, its text left-aligned.
struct FieldLook {
    Vec2 size;
    Color background;
    Color text;
};

inline InputField& AddInputField(GameObject& parent, std::string name, std::string placeholder, Vec2 position,
                                 const FieldLook& look, bool password = false) {
    GameObject& object = Place(parent.CreateChild(std::move(name)), position, look.size);
    AddImage(object, art::Button(), look.background);
    auto& style = object.AddComponent<Text>();
    style.fontSize = 42;
    style.color = look.text;
    style.alignment = TextAlignment::Left;
    auto& field = object.AddComponent<InputField>();
    field.placeholder = std::move(placeholder);
    field.isPassword = password;
    field.characterLimit = 128;
    return field;
}

// A dialog over everything: a shade over the whole screen that catches every click, and a panel in its
// middle. Hidden until shown.
inline GameObject& AddOverlay(GameObject& parent, std::string name, Vec2 panelSize) {
    GameObject& overlay = Place(parent.CreateChild(std::move(name)), {0, 0}, kReferenceLayout);
    AddImage(overlay, Sprite{}, art::kShade.WithAlpha(200));
    GameObject& panel = Place(overlay.CreateChild("Panel"), {0, 0}, panelSize);
    AddImage(panel, art::Panel(), art::kPanel);
    overlay.SetActive(false);
    return overlay;
}

// Small conveniences over optional screen references: a reference whose object is gone does nothing.

template <class T>
T* ComponentOf(const Handle<GameObject>& object) {
    return object ? object->GetComponent<T>() : nullptr;
}

inline void Show(const Handle<GameObject>& object, bool visible) {
    if (object) {
        object->SetActive(visible);
    }
}

// The label of the object, or of its first descendant that has one.
inline void SetLabel(const Handle<GameObject>& object, const std::string& text) {
    if (object) {
        if (auto* label = object->GetComponentInChildren<Text>(true)) {
            label->text = text;
        }
    }
}

// Entry `index` of a list of references; absent past its end.
inline Handle<GameObject> At(const std::vector<Handle<GameObject>>& list, std::size_t index) {
    return index < list.size() ? list[index] : Handle<GameObject>();
}

}  // namespace tiravel::ui
