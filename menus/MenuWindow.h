#pragma once

#include <cstdint>
#include <functional>

#include "platform/Behaviour.h"

namespace tiravel {

// A window of the menu (a dialog, a panel over the main menu): it opens with a short grow and closes with
// a short shrink, and it knows when it was opened, so that the back key closes the top-most window first.
class MenuWindow : public Behaviour {
  public:
    static constexpr const char* kShowClip = "show";
    static constexpr const char* kHideClip = "hide";

    // What the back key does to this window; without it the window closes.
    std::function<void()> onBack;

    // Shows the window above its siblings.
    void Open();
    // Shrinks the window away and hides it.
    void Close();
    void Back();
    bool isOpen() const;

    // Opens `object` as a window: with the opening of its MenuWindow when it has one, at once otherwise.
    static void OpenOrShow(GameObject& object);
    // Closes it the same way.
    static void CloseOrHide(GameObject& object);

    // The window opened last among the open ones of the scene and the survivors, or nullptr.
    static MenuWindow* TopMost(Engine& engine);

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    static inline std::uint64_t openings_ = 0;
    std::uint64_t openedAs_ = 0;
    bool closing_ = false;
};

}  // namespace tiravel
