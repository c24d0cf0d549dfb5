/*
 * Drives a small scene on the engine's own clock to show timers, a click, cancellation by name and
 * scene unloading, printing each event with its game time. RunHeadlessDemo builds engine, driver
 * and log, loads the scene and then alternates between calling a component and advancing the
 * clock, during which the timers fire. The dice button links the two sides, since its click
 * handler calls the turn clock. Random delays and dice faces come from the same seeded source, so
 * the order in which they are drawn shapes the output.
 */
#include "app/HeadlessDemo.h"

#include <fmt/format.h>

#include <chrono>

#include "core/Settings.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/HeadlessDriver.h"
#include "platform/Image.h"
#include "platform/Text.h"

namespace tiravel {
namespace {

constexpr double kTurnSeconds = 5.0;

// Prints a line with the game time it happened at.
class DemoLog {
  public:
    explicit DemoLog(std::ostream& out) : out_(out) {}
    void Line(const Engine& engine, const std::string& what) {
        out_ << fmt::format("[{:6.2f} s] {}\n", engine.time(), what);
    }

  private:
    std::ostream& out_;
};

// A turn clock: counts a five-second turn down once a second, warns at a quarter of the turn left, and
// ends the turn at zero unless the player acted first.
class DemoTurnClock : public Behaviour {
  public:
    explicit DemoTurnClock(DemoLog& log) : log_(log) {}

    void BeginTurn() {
        remaining_ = kTurnSeconds;
        log_.Line(engine(), "turn starts: 5 s on the clock");
        // Due 3.75 s into the five-second turn.
        Invoke("Warning", kTurnSeconds * 0.75,
               [this] { log_.Line(engine(), "warning: a quarter of the turn left"); });
        // Each call takes one second off, so 5 becomes 4, 3, 2, 1 with a line each, and the fifth
        // call finds 0 and ends the routine.
        countdown_ = StartRoutine(1.0, [this]() -> Wait {
            remaining_ -= 1.0;
            if (remaining_ > 0) {
                log_.Line(engine(), fmt::format("clock: {:.0f} s left", remaining_));
                return Wait::Seconds(1.0);
            }
            log_.Line(engine(), "time is up: the turn passes on");
            return Wait::Done();
        });
    }

    void PlayerActed() {
        // Both timers must go: either one left running would still report on a turn that is over.
        StopRoutine(countdown_);
        CancelInvoke("Warning");
        log_.Line(engine(), fmt::format("the player acted with {:.0f} s left: clock and warning cancelled",
                                        remaining_));
    }

  private:
    DemoLog& log_;
    double remaining_ = 0;
    TimerId countdown_{};
};

// Rolls the dice of the computer players after their thinking delays, drawn from the seeded source.
class DemoComputerPlayer : public Behaviour {
  public:
    explicit DemoComputerPlayer(DemoLog& log) : log_(log) {}

    void PlanRolls(int count) {
        double at = 0;
        for (int i = 0; i < count; ++i) {
            // The delays add up, so draws of 0.8 and 1.2 roll at 0.8 s and 2.0 s. The rolls share
            // one name, which lets CancelRolls drop the pending ones in one call.
            at += engine().random().Range(0.5f, 1.5f);
            Invoke("BotDelay", at, [this] {
                log_.Line(engine(), fmt::format("computer rolls a {}", engine().random().Range(1, 7)));
            });
        }
        log_.Line(engine(), fmt::format("computer plans {} rolls", count));
    }

    void CancelRolls() {
        CancelInvoke("BotDelay");
        log_.Line(engine(), "computer's remaining rolls cancelled by name");
    }

  private:
    DemoLog& log_;
};

void BuildDemoScene(Engine& engine, DemoLog& log) {
    GameObject& board = engine.CreateObject("DemoBoard");
    board.transform().sizeDelta = {1080, 1920};
    board.AddComponent<DemoTurnClock>(log);
    board.AddComponent<DemoComputerPlayer>(log);

    GameObject& dice = board.CreateChild("MyDice");
    dice.transform().anchoredPosition = {0, 600};
    dice.transform().sizeDelta = {200, 200};
    dice.AddComponent<Image>();
    dice.AddComponent<Text>().text = "Roll";
    dice.AddComponent<Button>().onClick.AddListener([&engine, &log, &board] {
        log.Line(engine, fmt::format("dice clicked: rolled a {}", engine.random().Range(1, 7)));
        board.GetComponent<DemoTurnClock>()->PlayerActed();
    });
}

}  // namespace

int RunHeadlessDemo(const LaunchOptions& options, std::ostream& out) {
    const auto wallStart = std::chrono::steady_clock::now();
    const auto settingsFile = SettingsFileOf(options);
    Engine engine(
        {.settingsFile = settingsFile.value_or(std::filesystem::path{}), .randomSeed = options.seed});
    HeadlessDriver driver(engine);
    DemoLog log(out);

    const int runs = engine.settings().GetInt("DemoRuns") + 1;
    engine.settings().SetInt("DemoRuns", runs);
    engine.settings().Save();
    out << fmt::format("Tiravel headless demo (profile \"{}\", seed {}, run {} of this profile)\n",
                       options.profile, options.seed, runs);

    engine.scenes().Register("DemoScene", [&log](Engine& e) { BuildDemoScene(e, log); });
    engine.scenes().Register("EmptyScene", [](Engine&) {});
    engine.scenes().LoadScene("DemoScene");
    // These references point into DemoScene and must not be used after EmptyScene replaces it.
    GameObject& board = *engine.Find("DemoBoard");
    auto& clock = *board.GetComponent<DemoTurnClock>();
    auto& computer = *board.GetComponent<DemoComputerPlayer>();

    clock.BeginTurn();
    driver.Advance(kTurnSeconds + 0.5);

    clock.BeginTurn();
    // The click comes 2 s into the turn; the four seconds after it pass both 3.75 s and 5 s,
    // showing that neither timer fires.
    driver.Advance(2.0);
    driver.Click(engine.Find("MyDice")->WorldPosition());
    driver.Advance(4.0);

    // With delays of 0.5 to 1.5 s, one to three rolls fall within 1.6 s, so at least one is left
    // to cancel.
    computer.PlanRolls(4);
    driver.Advance(1.6);
    computer.CancelRolls();
    driver.Advance(3.0);

    // The last of three rolls is due by 4.5 s at the latest, so 5 s in the empty scene would
    // reveal a surviving timer.
    computer.PlanRolls(3);
    log.Line(engine, "scene unloaded: its pending timers end with it");
    engine.scenes().LoadScene("EmptyScene");
    driver.Advance(5.0);

    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    out << fmt::format("{:.2f} s of game time ran in {:.2f} ms of real time\n", engine.time(),
                       wallSeconds * 1000);
    return 0;
}

}  // namespace tiravel
