#include "menus/MenuEffects.h"

#include <cmath>
#include <numbers>

#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Image.h"

namespace tiravel {
namespace {

constexpr float kDegreesPerSecond = 100.0f;
// The effect at speed 1: the picture hops up and lands again, once, so that the menu then stands still.
constexpr double kEffectSeconds = 0.15;
constexpr float kHopHeight = 24;

AnimationClip MenuEffectClip(double speed, Vec2 restingPosition) {
    return {kEffectSeconds / speed, false, [restingPosition](GameObject& object, float t) {
                const float hop = std::sin(t * std::numbers::pi_v<float>) * kHopHeight;
                object.transform().anchoredPosition = restingPosition - Vec2{0, hop};
            }};
}

}  // namespace

void MenuEffect::Awake() {
    // The picture stays invisible until the effect starts.
    if (auto* image = gameObject().GetComponent<Image>()) {
        shownAlpha_ = image->color.a;
        image->color.a = 0;
    }
    Invoke("start", engine().random().Range(0.0f, 1.0f), [this] { start(); });
}

void MenuEffect::start() {
    if (auto* image = gameObject().GetComponent<Image>()) {
        image->color.a = shownAlpha_;
    }
    auto* animator = gameObject().GetComponent<Animator>();
    if (animator == nullptr) {
        animator = &gameObject().AddComponent<Animator>();
    }
    // The speed changes how long the hop lasts: 0.5 to 1.5 seconds.
    animator->AddClip(kClip,
                      MenuEffectClip(engine().random().Range(0.1f, 0.3f), transform().anchoredPosition));
    animator->Play(kClip);
}

void Rotate::Start() {
    angle = {};
}

void Rotate::Update() {
    angle.y += static_cast<float>(engine().deltaTime()) * kDegreesPerSecond;
    // The layout is flat: a turn about the vertical axis shows as the width following the cosine.
    const float radians = angle.y * std::numbers::pi_v<float> / 180.0f;
    gameObject().transform().localScale.x = std::cos(radians);
}

void Spinner::Update() {
    const std::size_t dots = gameObject().childCount();
    if (dots == 0) {
        return;
    }
    const double turn = std::fmod(engine().time() * kTurnsPerSecond, 1.0);
    const auto lit = static_cast<std::size_t>(turn * static_cast<double>(dots));
    for (std::size_t i = 0; i < dots; ++i) {
        if (auto* image = gameObject().GetChild(i).GetComponent<Image>()) {
            const std::size_t behind = (lit + dots - i) % dots;
            const auto alpha = static_cast<std::uint8_t>(255 - std::min<std::size_t>(behind, 5) * 40);
            if (image->color.a != alpha) {
                image->color.a = alpha;
            }
        }
    }
}

}  // namespace tiravel
