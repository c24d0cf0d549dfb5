/*
 * Tests delayed calls, repeating routines and work posted from other threads. Delayed calls and
 * routines run on the engine's virtual time, which moves only when the driver advances it, so
 * thirty seconds pass without waiting. Callbacks write into local variables, which the tests
 * compare after each advance. Calls and routines belong to the behaviour that asked for them and
 * end with it, whether its object is destroyed or its scene unloaded.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/HeadlessDriver.h"

namespace tiravel {
namespace {

class Timed : public Behaviour {};

struct TimerFixture : ::testing::Test {
    // The order of the members matters: the driver and the object are made from the engine, and
    // the engine is destroyed last.
    Engine engine;
    HeadlessDriver driver{engine};
    GameObject& object = engine.CreateObject("Timed");
    Timed& timed = object.AddComponent<Timed>();
};

TEST_F(TimerFixture, AFiveSecondCountdownFiresOnceAtFiveSecondsOfVirtualTime) {
    int fired = 0;
    double firedAt = -1;
    timed.Invoke("Countdown", 5.0, [&] {
        ++fired;
        firedAt = engine.time();
    });
    driver.Advance(4.99);
    EXPECT_EQ(fired, 0);
    driver.Advance(1.0);
    EXPECT_EQ(fired, 1);
    // A call runs in the first step at or after its due time, so it may be late by up to one 10 ms
    // step. The tolerance is that step plus a little for rounding.
    EXPECT_NEAR(firedAt, 5.0, 0.011);
    driver.Advance(30.0);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerFixture, CancelByNameCancelsEveryPendingCallOfThatNameOnly) {
    std::vector<std::string> fired;
    timed.Invoke("BotDelay", 1.0, [&] { fired.push_back("BotDelay 1"); });
    timed.Invoke("BotDelay", 2.0, [&] { fired.push_back("BotDelay 2"); });
    timed.Invoke("Warning", 1.5, [&] { fired.push_back("Warning"); });
    EXPECT_TRUE(timed.IsInvoking("BotDelay"));

    // Removes both calls, due at 1.0 and 2.0. The warning due between them at 1.5 must still come.
    timed.CancelInvoke("BotDelay");
    driver.Advance(3.0);
    EXPECT_EQ(fired, std::vector<std::string>{"Warning"});
    EXPECT_FALSE(timed.IsInvoking("BotDelay"));
}

TEST_F(TimerFixture, CallsDueTogetherRunInTheOrderTheyWereAsked) {
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        // The number is captured by value, since each call needs its own. By reference, all three
        // would refer to a loop variable that is gone when they run.
        timed.Invoke("Step", 0.5, [&order, i] { order.push_back(i); });
    }
    driver.Advance(0.5);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(TimerFixture, ACallAddedDuringAPassRunsOnTheNextPass) {
    int inner = 0;
    // The inner call has no delay and is due at once, but still waits for the next pass. Otherwise
    // a call that keeps asking for itself with no delay would never let a pass end.
    timed.Invoke("Outer", 0.1, [&] { timed.Invoke("Inner", 0.0, [&] { ++inner; }); });
    driver.Advance(0.1);
    EXPECT_EQ(inner, 0);
    driver.StepOnce();
    EXPECT_EQ(inner, 1);
}

TEST_F(TimerFixture, ARoutineWaitsBetweenStepsAndEnds) {
    std::vector<double> steps;
    timed.StartRoutine(0.13, [&]() -> Wait {
        steps.push_back(engine.time());
        // The time is recorded first, so the size is 1, 2 and 3 at about 0.13, 0.26 and 0.39 s,
        // and the third run ends the routine. Advancing to 1.0 leaves room for more runs if it did
        // not end.
        return steps.size() < 3 ? Wait::Seconds(0.13) : Wait::Done();
    });
    driver.Advance(1.0);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_NEAR(steps[2], 0.39, 0.011);
}

TEST_F(TimerFixture, ARoutineAndItsDelayedCallsDieWithTheirOwner) {
    int routineSteps = 0;
    int calls = 0;
    timed.StartRoutine(0.1, [&]() -> Wait {
        ++routineSteps;
        return Wait::Seconds(0.1);
    });
    timed.Invoke("Later", 1.0, [&] { ++calls; });
    // Steps have run at 0.1 and 0.2 s. The next step at 0.3 and the call at 1.0 are both still
    // pending when the owner is destroyed.
    driver.Advance(0.25);
    EXPECT_EQ(routineSteps, 2);

    engine.Destroy(&object);
    driver.Advance(2.0);
    EXPECT_EQ(routineSteps, 2);
    EXPECT_EQ(calls, 0);
}

TEST_F(TimerFixture, ARoutineThatDestroysItsOwnerStopsAtOnce) {
    int steps = 0;
    timed.StartRoutine(0.1, [&]() -> Wait {
        ++steps;
        engine.Destroy(&object);
        // Asks for another step although the owner is already gone, so the request must be
        // dropped.
        return Wait::Seconds(0.1);
    });
    driver.Advance(1.0);
    EXPECT_EQ(steps, 1);
}

TEST(SceneTimers, ADelayedCallOfAnUnloadedSceneNeverFires) {
    Engine engine;
    HeadlessDriver driver(engine);
    int fired = 0;
    engine.scenes().Register("GameScene", [&](Engine& e) {
        e.CreateObject("Board").AddComponent<Timed>().Invoke("FinishTurn", 1.0, [&] { ++fired; });
    });
    engine.scenes().Register("MenuScene", [](Engine& e) { e.CreateObject("Menu"); });
    engine.scenes().LoadScene("GameScene");
    // Half of the one second delay has passed, so the call is still pending when its scene is
    // replaced.
    driver.Advance(0.5);
    engine.scenes().LoadScene("MenuScene");
    driver.Advance(5.0);
    EXPECT_EQ(fired, 0);
}

TEST_F(TimerFixture, ARepeatKeepsItsRhythmWhenItsPeriodIsNotAWholeNumberOfSteps) {
    // 15 ms on a 10 ms step: due at 15, 30, 45... ms, each run in the first step at or after it.
    std::vector<double> runs;
    timed.StartRoutine(0.015, [&] {
        runs.push_back(engine.time());
        // The next run counts from the time this one was due, not from when it ran. Counting from
        // the run would give 20, 40, 60 ms and so on, only 150 runs in 3 s instead of 3.0 / 0.015
        // = 200.
        return Wait::Seconds(0.015);
    });
    driver.Advance(3.0);
    ASSERT_EQ(runs.size(), 200u) << "one run per 15 ms, none lost to the step's rounding";
    EXPECT_NEAR(runs[0], 0.02, 1e-9);
    EXPECT_NEAR(runs[1], 0.03, 1e-9);
    EXPECT_NEAR(runs[2], 0.05, 1e-9);
    EXPECT_NEAR(runs.back(), 3.0, 1e-9);
}

TEST_F(TimerFixture, CancellingByNameLeavesTheSameNameOfAnotherOwnerAlone) {
    Timed& other = engine.CreateObject("Other").AddComponent<Timed>();
    std::vector<std::string> fired;
    timed.Invoke("Blink", 0.1, [&] { fired.push_back("mine"); });
    timed.Invoke("Blink", 0.2, [&] { fired.push_back("mine again"); });
    timed.Invoke("Pulse", 0.1, [&] { fired.push_back("my pulse"); });
    other.Invoke("Blink", 0.1, [&] { fired.push_back("other's"); });
    timed.CancelInvoke("Blink");
    EXPECT_FALSE(timed.IsInvoking("Blink"));
    EXPECT_TRUE(timed.IsInvoking("Pulse"));
    EXPECT_TRUE(other.IsInvoking("Blink"));
    driver.Advance(0.5);
    EXPECT_EQ(fired, (std::vector<std::string>{"my pulse", "other's"}));
    // Calls that ran and calls that were cancelled both leave the scheduler, so nothing is
    // pending.
    EXPECT_EQ(engine.scheduler().PendingCount(), 0u);
}

TEST(Dispatcher, WorkPostedFromAnotherThreadRunsOnTheNextFrameBeforeUpdates) {
    Engine engine;
    HeadlessDriver driver(engine);
    std::vector<std::string> order;
    class Updater : public Behaviour {
      public:
        explicit Updater(std::vector<std::string>& order) : order_(order) {}
        void Update() override { order_.push_back("Update"); }

      private:
        std::vector<std::string>& order_;
    };
    const Updater& updater = engine.CreateObject("U").AddComponent<Updater>(order);
    driver.StepOnce();
    // Drops the Update of the first step, leaving the list to the frame under test.
    order.clear();

    std::thread network([&] { engine.dispatcher().Post(updater, [&] { order.push_back("completion"); }); });
    // Joining first makes sure the work is posted before the step. The list needs no lock because
    // the posted work runs inside the step, on this thread.
    network.join();
    driver.StepOnce();
    EXPECT_EQ(order, (std::vector<std::string>{"completion", "Update"}));
}

}  // namespace
}  // namespace tiravel
