#pragma once

#include <functional>
#include <string>

#include "online/AccountScreens.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Text.h"

namespace tiravel {

// The holder of the reconnecting window: it survives screen changes and registers the window. While the
// game reaches for its server again the window names what it does ("Reconnecting..." in a match,
// "Connecting" in the menus) and counts down the seconds left; its CANCEL button gives up.
class ReconnectWindowController : public Behaviour, public IReconnectWindow {
  public:
    static constexpr const char* kObjectName = "ReconnectingCanvas";

    Handle<GameObject> window;
    Handle<Text> heading;
    Handle<Text> countdown;

    // The holder of this run, when one was made.
    static ReconnectWindowController* Find(Engine& engine);

    void Show(std::string title, std::string line, double seconds, std::function<void()> onCancel) override;
    void Hide() override;
    bool shown() const;
    void cancel();
    void destroy() { engine().Destroy(&gameObject()); }

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    bool NeedsEveryFrame() const override { return shown(); }

  private:
    void ShowSecondsLeft();

    std::string line_;
    double endsAt_ = 0;
    int shownSeconds_ = -1;
    std::function<void()> onCancel_;
};

}  // namespace tiravel
