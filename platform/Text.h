#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace tiravel {

enum class TextAlignment { Left, Center, Right };

// A label.
class Text : public Component {
  public:
    std::string text;
    int fontSize = 40;
    Color color = Color::Black();
    TextAlignment alignment = TextAlignment::Center;
    bool bold = false;
    // Labels let clicks through to what lies below them unless set.
    bool raycastTarget = false;
};

}  // namespace tiravel
