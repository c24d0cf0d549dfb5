#include "menus/ChangeStoreTabsColor.h"

namespace tiravel {

// The selected colour is the third tab's as the shop was built; a tab chosen before the first frame stays.
void ChangeStoreTabsColor::Awake() {
    if (tabs.size() > kFirstTab && tabs[kFirstTab]) {
        normalColor = tabs[kFirstTab]->color;
    }
}

void ChangeStoreTabsColor::Start() {
    SetSelectectedTab(selected_);
}

void ChangeStoreTabsColor::SetSelectectedTab(int index) {
    selected_ = index;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (Image* tab = tabs[i].Get()) {
            tab->color = static_cast<int>(i) == index ? normalColor : otherColor;
        }
    }
}

}  // namespace tiravel
