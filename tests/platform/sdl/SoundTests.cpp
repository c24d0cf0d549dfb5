/*
 * Checks synthesized game sounds as raw 16-bit samples, then plays them through an SDL output. The
 * synthesis tests need no audio device: they measure length, loudness, clipping and edges, and
 * compare the sounds with one another. The output tests open a silent output and follow its play
 * handles, then open a default one with standard error redirected, so that the text printed during
 * its whole lifetime can be counted.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/ArtNames.h"
#include "platform/Log.h"
#include "platform/sdl/SdlAudioOutput.h"
#include "platform/sdl/SdlLibraries.h"
#include "platform/sdl/SoundSynth.h"

namespace tiravel::sdl {
namespace {

constexpr int kRate = 44100;
// Both synthesis tests loop over this list, so a sound left out of it goes unchecked; a name
// listed twice would fail the distinctness test.
const char* const kSounds[] = {sound::kDice,   sound::kStep,         sound::kCapture, sound::kHome,
                               sound::kMyTurn, sound::kOpponentTurn, sound::kWarning, sound::kJoin,
                               sound::kLeave,  sound::kWin,          sound::kClick};

TEST(SoundSynthTest, EverySoundIsShortAudibleAndUnclipped) {
    for (const char* name : kSounds) {
        const auto samples = SynthesizeSound(name, kRate);
        ASSERT_FALSE(samples.empty()) << name;
        EXPECT_LT(samples.size(), static_cast<std::size_t>(kRate * 2))
            << name << " lasts two seconds or more";
        int peak = 0;
        double energy = 0;
        std::size_t clipped = 0;
        for (std::int16_t s : samples) {
            // Widening to int first lets -32768 give 32768, which 16 bits cannot hold.
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            energy += static_cast<double>(s) * s;
            clipped += std::abs(static_cast<int>(s)) >= 32000 ? 1 : 0;
        }
        EXPECT_GT(peak, 3000) << name << " is too quiet";
        EXPECT_GT(std::sqrt(energy / static_cast<double>(samples.size())), 300.0) << name;
        // Integer division sets the limit: 44100 samples allow at most 440 loud ones, since 441 is
        // not below 441.
        EXPECT_LT(clipped, samples.size() / 100) << name << " clips";
        // Starts and ends near silence, so it never clicks.
        EXPECT_LT(std::abs(samples.front()), 2000) << name;
        EXPECT_LT(std::abs(samples.back()), 2000) << name;
    }
}

TEST(SoundSynthTest, SoundsDifferAndUnknownNamesAreSilent) {
    std::set<std::vector<std::int16_t>> distinct;
    for (const char* name : kSounds) {
        distinct.insert(SynthesizeSound(name, kRate));
    }
    // The set merges identical sample vectors, so two names sharing one waveform make it smaller
    // than the list.
    EXPECT_EQ(distinct.size(), std::size(kSounds));
    EXPECT_TRUE(SynthesizeSound("no such sound", kRate).empty());
    EXPECT_TRUE(SynthesizeSound(sound::kDice, 0).empty());
}

TEST(SdlAudioOutputTest, PlaysAndStopsThroughTheDummyDriverWithoutSoundHardware) {
    SdlLibraries libraries(false);
    SdlAudioOutput output(/*silent=*/true);
    ASSERT_TRUE(output.isOpen());
    EXPECT_EQ(output.driver(), "dummy");

    // Looped, so it cannot run out by itself before the checks; only Stop should end it.
    const int looped = output.Play(sound::kWarning, 1.0f, true);
    ASSERT_GT(looped, 0);
    EXPECT_TRUE(output.IsPlaying(looped));
    const int once = output.Play(sound::kStep, 0.5f, false);
    EXPECT_NE(once, looped);
    output.Stop(looped);
    EXPECT_FALSE(output.IsPlaying(looped));
    EXPECT_EQ(output.Play("no such sound", 1.0f, false), 0);
    EXPECT_FALSE(output.IsPlaying(12345));
}

// What the process writes to its standard error while `run` runs.
template <class Run>
std::string StandardErrorOf(Run&& run) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE* captured = std::tmpfile();
    // Redirecting the descriptor rather than the stream also catches libraries that write to it
    // directly.
    dup2(fileno(captured), STDERR_FILENO);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The duplicated descriptor shares its file offset, which the writes left at the end.
    std::rewind(captured);
    std::string text;
    for (int c; (c = std::fgetc(captured)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(captured);
    return text;
}

// With a sound card the game says which driver plays; without one (as on a build machine) it says that
// once, instead of the sound libraries' own complaints.
TEST(SdlAudioOutputTest, OpeningTheSoundCardPrintsOneLineWhetherOrNotThereIsOne) {
    unsetenv("SDL_AUDIODRIVER");  // an earlier test may have asked for the dummy driver
    LogCapture log;
    // Both objects live inside the lambda, so anything their destructors print is captured too.
    const std::string printed = StandardErrorOf([] {
        SdlLibraries libraries(false);
        SdlAudioOutput output;
        EXPECT_TRUE(output.isOpen());
    });
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_EQ(log.Count("Sound through the") + log.Count("No sound card found"), 1u) << printed;
}

}  // namespace
}  // namespace tiravel::sdl
