/*
 * Computes sounds instead of loading them. SynthesizeSound looks the name up in a fixed table of
 * recipes, lets the recipe add tones and noise bursts to a fresh Track, and turns the sum into
 * 16-bit samples. Overlapping parts add up, and the part that ends last sets the length. The noise
 * starts from a fixed seed, so the same name and rate give the same samples again.
 */
#include "platform/sdl/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>

#include "platform/ArtNames.h"

namespace tiravel::sdl {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// A mono buffer of floats in -1..1 that tones and noises are added into.
class Track {
  public:
    explicit Track(int sampleRate) : rate_(sampleRate) {}

    // A tone from `start` for `length` seconds, gliding from `fromHz` to `toHz`, with a short attack and
    // an exponential fade; `brightness` mixes in overtones.
    void Tone(float start, float length, float fromHz, float toHz, float volume, float brightness = 0.2f) {
        const std::size_t first = Samples(start);
        const std::size_t count = Samples(length);
        Reserve(first + count);
        float phase = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(count);
            const float hz = fromHz + (toHz - fromHz) * t;
            // Phase is accumulated rather than computed from time, so the wave stays continuous
            // while the pitch glides.
            phase += kTwoPi * hz / static_cast<float>(rate_);
            const float wave =
                std::sin(phase) + brightness * std::sin(2 * phase) + brightness * 0.5f * std::sin(3 * phase);
            samples_[first + i] += wave * volume * Envelope(i, count);
        }
    }

    // A burst of noise, for rattles and knocks; `dull` (0..1) softens it.
    void Noise(float start, float length, float volume, float dull) {
        const std::size_t first = Samples(start);
        const std::size_t count = Samples(length);
        Reserve(first + count);
        float smooth = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // The 32-bit state wraps around and carries on between bursts, so successive knocks
            // differ. Its top 24 bits fit a float exactly and are mapped to the range from -1 to
            // just below 1.
            seed_ = seed_ * 1664525u + 1013904223u;
            const float white = static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24) * 2 - 1;
            // A simple low-pass: at 0.55 a sample keeps 55% of the previous value and takes 45%
            // new noise; at 1 the burst would be silent.
            smooth = smooth * dull + white * (1 - dull);
            samples_[first + i] += smooth * volume * Envelope(i, count);
        }
    }

    std::vector<std::int16_t> Finish() const {
        std::vector<std::int16_t> out(samples_.size());
        // Sums beyond full scale are clipped first, as they could overflow 16 bits; 32000 stays a
        // little below the limit of 32767.
        std::transform(samples_.begin(), samples_.end(), out.begin(),
                       [](float s) { return static_cast<std::int16_t>(std::clamp(s, -1.0f, 1.0f) * 32000); });
        return out;
    }

  private:
    std::size_t Samples(float seconds) const {
        return static_cast<std::size_t>(seconds * static_cast<float>(rate_));
    }
    void Reserve(std::size_t size) {
        if (samples_.size() < size) {
            samples_.resize(size, 0.0f);
        }
    }
    // Rises from 0 over 4 ms (about 176 samples at 44100 Hz) while the fade runs; the factor (1 -
    // t) brings the last sample close to 0, so a part starts and ends without a click. Halfway,
    // the fade is about 0.135 * 0.5 = 0.07.
    float Envelope(std::size_t i, std::size_t count) const {
        const float attack = std::min(1.0f, static_cast<float>(i) / (0.004f * static_cast<float>(rate_)));
        const float t = static_cast<float>(i) / static_cast<float>(count);
        return attack * std::exp(-4.0f * t) * (1 - t);
    }

    int rate_;
    std::vector<float> samples_;
    std::uint32_t seed_ = 12345;
};

using Recipe = std::function<void(Track&)>;

const std::map<std::string, Recipe, std::less<>>& Recipes() {
    static const std::map<std::string, Recipe, std::less<>> recipes = {
        {sound::kDice,
         [](Track& track) {
             // Six knocks, the odd ones 10 ms late, so the gaps alternate between 55 and 35 ms: 0,
             // 0.055, 0.09, 0.145 s and so on. Each is quieter than the one before, from 0.55 down
             // to 0.3.
             for (int knock = 0; knock < 6; ++knock) {
                 const float at = 0.045f * static_cast<float>(knock) + 0.01f * static_cast<float>(knock % 2);
                 track.Noise(at, 0.05f, 0.55f - 0.05f * static_cast<float>(knock), 0.55f);
                 track.Tone(at, 0.04f, 900.0f - 60.0f * static_cast<float>(knock), 700, 0.15f);
             }
         }},
        {sound::kStep, [](Track& track) { track.Tone(0, 0.07f, 700, 520, 0.45f, 0.1f); }},
        {sound::kCapture,
         [](Track& track) {
             track.Tone(0, 0.38f, 760, 140, 0.5f, 0.5f);
             track.Noise(0, 0.12f, 0.3f, 0.3f);
         }},
        {sound::kHome,
         [](Track& track) {
             // The notes C5, E5, G5 and C6 start 80 ms apart and last 220 ms, so they ring into
             // each other.
             const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
             for (int i = 0; i < 4; ++i) {
                 track.Tone(0.08f * static_cast<float>(i), 0.22f, notes[i], notes[i], 0.35f);
             }
         }},
        {sound::kMyTurn,
         [](Track& track) {
             track.Tone(0, 0.18f, 880, 880, 0.4f, 0.1f);
             track.Tone(0.12f, 0.3f, 1318.5f, 1318.5f, 0.35f, 0.1f);
         }},
        {sound::kOpponentTurn, [](Track& track) { track.Tone(0, 0.2f, 523.25f, 523.25f, 0.3f, 0.05f); }},
        {sound::kWarning,
         [](Track& track) {
             for (int beep = 0; beep < 3; ++beep) {
                 track.Tone(0.16f * static_cast<float>(beep), 0.1f, 1000, 1000, 0.4f, 0.4f);
             }
         }},
        {sound::kJoin,
         [](Track& track) {
             track.Tone(0, 0.14f, 440, 440, 0.35f);
             track.Tone(0.1f, 0.2f, 659.25f, 659.25f, 0.35f);
         }},
        {sound::kLeave,
         [](Track& track) {
             track.Tone(0, 0.14f, 659.25f, 659.25f, 0.35f);
             track.Tone(0.1f, 0.24f, 440, 392, 0.35f);
         }},
        {sound::kWin,
         [](Track& track) {
             const float notes[] = {523.25f, 659.25f, 783.99f, 659.25f, 783.99f, 1046.5f};
             for (int i = 0; i < 6; ++i) {
                 // The last note is held: it starts at 0.6 s and ends at 1.2 s.
                 const float length = i == 5 ? 0.6f : 0.16f;
                 track.Tone(0.12f * static_cast<float>(i), length, notes[i], notes[i], 0.35f, 0.3f);
             }
         }},
        {sound::kClick, [](Track& track) { track.Tone(0, 0.03f, 1400, 1100, 0.3f, 0.0f); }},
    };
    return recipes;
}

}  // namespace

std::vector<std::int16_t> SynthesizeSound(std::string_view name, int sampleRate) {
    const auto recipe = Recipes().find(name);
    // A rate of zero or less is refused because Tone and Envelope divide by it.
    if (recipe == Recipes().end() || sampleRate <= 0) {
        return {};
    }
    Track track(sampleRate);
    recipe->second(track);
    return track.Finish();
}

}  // namespace tiravel::sdl
