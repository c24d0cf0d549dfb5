#pragma once

#include <algorithm>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Sprite.h"

namespace tiravel {

enum class FillMethod { None, Horizontal, Radial };

// A picture (or a plain coloured rectangle when it has no sprite).
class Image : public Component {
  public:
    Sprite sprite;
    Color color = Color::White();
    FillMethod fillMethod = FillMethod::None;
    bool preserveAspect = false;
    // A picture under the pointer catches the click for itself and its parents.
    bool raycastTarget = true;

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

  private:
    float fillAmount_ = 1.0f;
};

}  // namespace tiravel
