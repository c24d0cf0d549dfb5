/*
 * Builds animation clips as values: a duration, a loop flag and a function that sets the object's
 * look for a moment t between 0 and 1. Each function works from t alone, not from the previous
 * frame, so skipped frames do no harm. The Animator that plays a clip keeps the time and calls the
 * function.
 */
#include "platform/Animations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/GameObject.h"
#include "platform/Image.h"

namespace tiravel::animations {
namespace {

// Rises past 1 and settles back: the usual "back" ease-out.
float EaseOutBack(float t) {
    constexpr float overshoot = 1.70158f;
    const float u = t - 1;
    // Gives 0 at t = 0 and 1 at t = 1, with a peak of about 1.1 near t = 0.58.
    return 1 + (overshoot + 1) * u * u * u + overshoot * u * u;
}

void SetUniformScale(GameObject& object, float scale) {
    object.transform().localScale = {scale, scale};
}

}  // namespace

AnimationClip ShowScreen() {
    return {0.25, false,
            [](GameObject& window, float t) { SetUniformScale(window, 0.85f + 0.15f * EaseOutBack(t)); }};
}

AnimationClip HideScreen() {
    return {0.18, false, [](GameObject& window, float t) { SetUniformScale(window, 1.0f - 0.15f * t * t); }};
}

AnimationClip MessageBubble(double holdSeconds) {
    constexpr double popIn = 0.2;
    constexpr double popOut = 0.25;
    const double total = popIn + holdSeconds + popOut;
    // The phase limits are fractions of the whole clip. Holding for 2.5 seconds gives a total of
    // 2.95, so the pop ends at about 0.068 and the shrinking starts at about 0.915.
    const auto inEnd = static_cast<float>(popIn / total);
    const auto outStart = static_cast<float>((popIn + holdSeconds) / total);
    return {total, false, [=](GameObject& bubble, float t) {
                if (t >= 1.0f) {
                    // The shrink phase brings the scale close to 0, so full size is restored
                    // before hiding; otherwise the object would be tiny when something else shows
                    // it.
                    SetUniformScale(bubble, 1.0f);
                    bubble.SetActive(false);
                    return;
                }
                bubble.SetActive(true);
                if (t < inEnd) {
                    SetUniformScale(bubble, EaseOutBack(t / inEnd));
                } else if (t < outStart) {
                    SetUniformScale(bubble, 1.0f);
                } else {
                    const float out = (t - outStart) / (1.0f - outStart);
                    SetUniformScale(bubble, 1.0f - out * out);
                }
            }};
}

AnimationClip RollDice(std::vector<Sprite> faces, double seconds) {
    return {seconds, false, [faces = std::move(faces)](GameObject& dice, float t) {
                if (auto* image = dice.GetComponent<Image>(); image != nullptr && !faces.empty()) {
                    // A new face every twelfth of the roll, in an order that does not look like counting.
                    const auto frame = static_cast<std::size_t>(std::min(t, 0.999f) * 12);
                    image->sprite = faces[(frame * 5 + 3) % faces.size()];
                }
                const float hop = std::sin(t * std::numbers::pi_v<float> * 3);
                // The factor (1 - t) fades the hop, so the dice ends at its normal scale.
                const float squash = 1.0f + 0.12f * hop * (1 - t);
                dice.transform().localScale = {squash, 2.0f - squash};
            }};
}

AnimationClip HighlightPulse() {
    return {1.0, true, [](GameObject& ring, float t) {
                // The sine covers one full turn and is zero at both ends, so the loop has no
                // visible jump.
                SetUniformScale(ring, 1.0f + 0.12f * std::sin(t * 2 * std::numbers::pi_v<float>));
            }};
}

AnimationClip CrownPop() {
    return {0.45, false,
            [](GameObject& crown, float t) { SetUniformScale(crown, std::max(0.0f, EaseOutBack(t))); }};
}

}  // namespace tiravel::animations
