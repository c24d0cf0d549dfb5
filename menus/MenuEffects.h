#pragma once

#include <cstdint>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace tiravel {

// A decorative animation of the menu: the picture appears after a random delay of up to a second and then
// plays "Menu_Effect" at a random speed, so that several of them never move in step.
class MenuEffect : public Behaviour {
  public:
    static constexpr const char* kClip = "Menu_Effect";
    void start();

  protected:
    void Awake() override;

  private:
    std::uint8_t shownAlpha_ = 255;
};

// Spins its object about the vertical axis, 100 degrees a second (a coin turning on its edge).
class Rotate : public Behaviour {
  public:
    struct EulerAngles {
        float x = 0;
        float y = 0;
        float z = 0;
    };
    EulerAngles angle;

  protected:
    void Start() override;
    void Update() override;
};

// A waiting indicator: a ring of dots, each child of the object, lit one after the other.
class Spinner : public Behaviour {
  public:
    static constexpr float kTurnsPerSecond = 1.2f;

  protected:
    void Update() override;
};

}  // namespace tiravel
