#pragma once

#include <string_view>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace tiravel {

// The long-lived settings object: the debug-logging switch that optional log lines consult, and the back
// key of the scenes that have no back-key handling of their own, which shows their "ExitWindow".
class Settings : public Behaviour {
  public:
    static constexpr std::string_view kExitWindowName = "ExitWindow";

    // The live instance, or nullptr before one is created.
    static Settings* Instance() { return instance_; }
    // The switch of the live instance; without one, the switch the program was started with.
    static bool DebugLogEnabled() { return instance_ ? instance_->ShowDebugLog : configuredShowDebugLog_; }
    // The value every new instance starts with (the program's --debug-log option); off unless set.
    static void ConfigureShowDebugLog(bool on) { configuredShowDebugLog_ = on; }
    // While `owner` lives and is active, the back key is its business and this object leaves it alone.
    static void ClaimBackKey(Behaviour& owner) { backKeyOwner_ = &owner; }

    // The object named `name` among the scene's objects and the survivors, shown or hidden; nullptr if none.
    static GameObject* FindIncludingHidden(Engine& engine, std::string_view name);

    bool ShowDebugLog = configuredShowDebugLog_;
    // Configured; nothing reads it.
    bool ProductionApp = false;
    Handle<GameObject> ExitWindow;

    void ExitGame();

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    static inline Settings* instance_ = nullptr;
    static inline bool configuredShowDebugLog_ = false;
    static inline Handle<Behaviour> backKeyOwner_;
};

}  // namespace tiravel
