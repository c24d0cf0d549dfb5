#pragma once

namespace tiravel {

// The device's vibration motor: one short buzz per call.
class IVibration {
  public:
    virtual ~IVibration() = default;
    virtual void Vibrate() = 0;
};

}  // namespace tiravel
