/*
 * Checks that the headless driver can jump over idle frames without changing what the game sees.
 * StepToNextEvent returns the number of fixed steps it passed, while the engine runs a single
 * frame at the end of the jump. Timers must fire at the same times as when stepping singly, and an
 * animation, waiting input, an outside due time or a step limit must shorten the jump.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Animator.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"

namespace tiravel {
namespace {

class Timed : public Behaviour {};

// Counts the engine's frames.
class FrameCounter : public Behaviour {
  public:
    int frames = 0;

  protected:
    void Update() override { ++frames; }
    // Lets the driver skip frames although this class has an Update; otherwise the counter would
    // itself prevent the jumps it measures.
    bool NeedsEveryFrame() const override { return false; }
};

struct SkipAhead : ::testing::Test {
    Engine engine;
    HeadlessDriver driver{engine};
    Timed& timed = engine.CreateObject("Timed").AddComponent<Timed>();
    FrameCounter& frames = engine.CreateObject("Frames").AddComponent<FrameCounter>();

    void SetUp() override { driver.StepOnce(); }  // everything started
};

TEST_F(SkipAhead, AnIdleGamePassesTheFramesBeforeTheNextTimerInOneStepLandingOnTheStepGrid) {
    double firedAt = -1;
    timed.Invoke("Later", 0.555, [&] { firedAt = engine.time(); });
    const int framesBefore = frames.frames;
    EXPECT_EQ(driver.StepToNextEvent(), 56) << "0.01 + 0.555 falls in the step that ends at 0.57";
    EXPECT_DOUBLE_EQ(firedAt, 0.57);
    // The 56 steps, from 0.01 to 0.57, cost one frame.
    EXPECT_EQ(frames.frames, framesBefore + 1);
}

TEST_F(SkipAhead, TimersFireInTheSameStepsAsOneStepAtATime) {
    std::vector<double> skipping;
    timed.StartRoutine(0.137, [&] {
        skipping.push_back(engine.time());
        return skipping.size() < 5 ? Wait::Seconds(0.29) : Wait::Done();
    });
    driver.Advance(2.0);

    Engine reference;
    HeadlessDriver single(reference);
    Timed& other = reference.CreateObject("Timed").AddComponent<Timed>();
    single.StepOnce();
    std::vector<double> stepping;
    other.StartRoutine(0.137, [&] {
        stepping.push_back(reference.time());
        return stepping.size() < 5 ? Wait::Seconds(0.29) : Wait::Done();
    });
    // 200 steps of 0.01 cover the same 2.0 seconds as the Advance above.
    for (int i = 0; i < 200; ++i) {
        single.StepOnce();
    }
    // Compares the doubles exactly, so a jump must land on the very same time values as single
    // steps.
    EXPECT_EQ(skipping, stepping);
    EXPECT_DOUBLE_EQ(engine.time(), reference.time());
}

TEST_F(SkipAhead, APlayingAnimationOrWaitingInputKeepsOneStepAtATime) {
    timed.Invoke("Later", 1.0, [] {});
    Animator& animator = timed.gameObject().AddComponent<Animator>();
    animator.AddClip("Pulse", {0.3, true, [](GameObject&, float) {}});
    driver.StepOnce();
    animator.Play("Pulse");
    EXPECT_EQ(driver.StepToNextEvent(), 1);
    // Removes the first reason for single steps, so that the next result is due to the click
    // alone.
    animator.Stop();
    driver.Click({10, 10});
    EXPECT_EQ(driver.StepToNextEvent(), 1) << "the click is delivered in its own frame";
    EXPECT_GT(driver.StepToNextEvent(), 1);
}

TEST_F(SkipAhead, ADueTimeKeptOutsideTheEngineEndsTheSkipToo) {
    timed.Invoke("Later", 1.0, [] {});
    // 0.3 seconds ahead is 30 steps, well before the timer at 1.0 second.
    const Micros press = engine.clock().nowMicros() + ToMicros(0.3);
    EXPECT_EQ(driver.StepToNextEvent(press), 30);
    // The timer is still about 70 steps away here, so the limit of 10 is what ends the jump.
    EXPECT_EQ(driver.StepToNextEvent(std::nullopt, 10), 10) << "bounded by the steps asked for";
}

}  // namespace
}  // namespace tiravel
