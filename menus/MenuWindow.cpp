/*
 * Runs the opening and closing of menu windows and finds the one in front. Activation does the
 * opening: OnEnable numbers the window and plays the show clip, however the object became active.
 * Close works the other way round, playing the hide clip first and deactivating the object when it
 * ends. The numbers come from one counter shared by all windows, and TopMost compares them to find
 * the latest.
 */
#include "menus/MenuWindow.h"

#include "platform/Animations.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace tiravel {
namespace {

// An inactive object ends the search of its whole branch. A window that is closing is skipped
// itself, but its children are still searched.
void Visit(GameObject& object, const std::function<void(MenuWindow&)>& visit) {
    if (!object.activeInHierarchy()) {
        return;
    }
    if (auto* window = object.GetComponent<MenuWindow>(); window != nullptr && window->isOpen()) {
        visit(*window);
    }
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        Visit(object.GetChild(i), visit);
    }
}

}  // namespace

void MenuWindow::Awake() {
    auto* animator = gameObject().GetComponent<Animator>();
    if (animator == nullptr) {
        animator = &gameObject().AddComponent<Animator>();
    }
    animator->AddClip(kShowClip, animations::ShowScreen());
    animator->AddClip(kHideClip, animations::HideScreen());
}

void MenuWindow::OnEnable() {
    openedAs_ = ++openings_;
    // Cleared here because a finished Close leaves it set, and the next Close would otherwise
    // return at once.
    closing_ = false;
    if (auto* animator = gameObject().GetComponent<Animator>()) {
        animator->Play(kShowClip);
    }
}

void MenuWindow::Open() {
    gameObject().SetAsLastSibling();
    gameObject().SetActive(true);
}

void MenuWindow::Close() {
    // A second Close during the shrink does nothing, so the clip isn't started over.
    if (!gameObject().activeSelf() || closing_) {
        return;
    }
    closing_ = true;
    auto* animator = gameObject().GetComponent<Animator>();
    // With no clip to play or nothing on screen, the window is hidden directly instead of waiting
    // for the end of an animation.
    if (animator == nullptr || !gameObject().activeInHierarchy()) {
        gameObject().SetActive(false);
        return;
    }
    // The callback holds a handle, not `this`, because the window may be destroyed before the clip
    // ends.
    Handle<GameObject> self(&gameObject());
    animator->Play(kHideClip, [self] {
        if (GameObject* window = self.Get()) {
            window->SetActive(false);
            // Undoes the shrink so that the hidden window is back at full size.
            window->transform().localScale = {1, 1};
        }
    });
}

void MenuWindow::Back() {
    if (onBack) {
        onBack();
    } else {
        Close();
    }
}

bool MenuWindow::isOpen() const {
    return gameObject().activeInHierarchy() && !closing_;
}

void MenuWindow::OpenOrShow(GameObject& object) {
    if (auto* window = object.GetComponent<MenuWindow>()) {
        window->Open();
    } else {
        object.SetActive(true);
    }
}

void MenuWindow::CloseOrHide(GameObject& object) {
    if (auto* window = object.GetComponent<MenuWindow>()) {
        window->Close();
    } else {
        object.SetActive(false);
    }
}

MenuWindow* MenuWindow::TopMost(Engine& engine) {
    MenuWindow* topMost = nullptr;
    engine.ForEachRoot([&topMost](GameObject& root) {
        Visit(root, [&topMost](MenuWindow& window) {
            // With open windows numbered 3, 7 and 5, the one numbered 7 is kept, wherever it sits
            // in the tree.
            if (topMost == nullptr || window.openedAs_ > topMost->openedAs_) {
                topMost = &window;
            }
        });
    });
    return topMost;
}

}  // namespace tiravel
