#pragma once

namespace tiravel {

// The application as the platform runs it: whether the device can reach a network at all, and quitting.
class IApplication {
  public:
    virtual ~IApplication() = default;
    virtual bool IsNetworkReachable() const = 0;
    // Ends the program after the current frame.
    virtual void Quit() = 0;
};

}  // namespace tiravel
