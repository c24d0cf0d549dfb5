#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/Image.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace tiravel {

// The shop's tab buttons: the selected one in its own colour, the others in a dark blue.
class ChangeStoreTabsColor : public Behaviour {
  public:
    static constexpr Color kOtherColor{0, 51, 120, 255};
    static constexpr int kFirstTab = 2;

    std::vector<Handle<Image>> tabs;
    Color normalColor = Color::White();
    Color otherColor = kOtherColor;

    void SetSelectectedTab(int index);
    int selectedTab() const { return selected_; }

  protected:
    void Awake() override;
    void Start() override;

  private:
    int selected_ = kFirstTab;
};

}  // namespace tiravel
