#pragma once

#include "platform/Behaviour.h"

namespace tiravel {

// The long-lived settings object: the debug-logging switch that optional log lines consult.
class Settings : public Behaviour {
  public:
    // The live instance, or nullptr before one is created.
    static Settings* Instance() { return instance_; }
    // The switch of the live instance; without one, the switch the program was started with.
    static bool DebugLogEnabled() { return instance_ ? instance_->ShowDebugLog : configuredShowDebugLog_; }
    // The value every new instance starts with (the program's --debug-log option); off unless set.
    static void ConfigureShowDebugLog(bool on) { configuredShowDebugLog_ = on; }

    bool ShowDebugLog = configuredShowDebugLog_;

  protected:
    void Awake() override {
        if (instance_ == nullptr) {
            instance_ = this;
        }
    }
    void OnDestroy() override {
        if (instance_ == this) {
            instance_ = nullptr;
        }
    }

  private:
    static inline Settings* instance_ = nullptr;
    static inline bool configuredShowDebugLog_ = false;
};

}  // namespace tiravel
