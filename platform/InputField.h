#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Signal.h"

namespace tiravel {

// A text entry. Typing reaches the field that was clicked last (it has the focus).
class InputField : public Component {
  public:
    bool interactable = true;
    bool isPassword = false;
    std::size_t characterLimit = 0;  // 0: no limit
    std::string placeholder;
    Signal<const std::string&> onValueChanged;
    Signal<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    void Type(const std::string& utf8);
    void Backspace();
    bool isFocused() const { return focused_; }

  private:
    friend class EventSystem;
    std::string text_;
    bool focused_ = false;
};

}  // namespace tiravel
