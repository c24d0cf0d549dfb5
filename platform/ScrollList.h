#pragma once

#include "platform/Component.h"

namespace tiravel {

class GameObject;

// A vertical list: its items are the children of its "Content" child, stacked from the top with `spacing`
// between them, `columns` to a row (a grid when more than one); the list shows the part of them that fits in
// its own rectangle, and neither draws nor takes presses outside it, and scrolls through the rest.
class ScrollList : public Component {
  public:
    float spacing = 10;
    int columns = 1;

    GameObject& content();
    // Places the active items one under the other and keeps the scroll inside the content.
    void Layout();
    void ScrollBy(float delta);
    float scrollOffset() const { return scrollOffset_; }
    float contentHeight() const;

  private:
    float scrollOffset_ = 0;
};

}  // namespace tiravel
