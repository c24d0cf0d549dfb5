#pragma once

#include <string_view>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/SurvivingSingleton.h"

namespace tiravel {

// The long-lived settings object: the debug-logging switch that optional log lines consult. The back key
// and the exit window of the scenes without back-key handling of their own are DGameManager's.
class Settings : public SurvivingSingleton<Settings> {
  public:
    // The live instance, or nullptr before one is created.
    static Settings* Instance() { return live(); }
    // The switch of the live instance; without one, the switch the program was started with.
    static bool DebugLogEnabled() { return live() ? live()->ShowDebugLog : configuredShowDebugLog_; }
    // The value every new instance starts with (the program's --debug-log option); off unless set.
    static void ConfigureShowDebugLog(bool on) { configuredShowDebugLog_ = on; }

    // The object named `name` among the scene's objects and the survivors, shown or hidden; nullptr if none.
    static GameObject* FindIncludingHidden(Engine& engine, std::string_view name);

    bool ShowDebugLog = configuredShowDebugLog_;
    // Configured; nothing reads it.
    bool ProductionApp = false;

  private:
    static inline bool configuredShowDebugLog_ = false;
};

}  // namespace tiravel
