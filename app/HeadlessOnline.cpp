/*
 * Plays online matches without a window, from the command line to a line of JSON for each
 * completed one. RunHeadlessOnline parses the arguments, settles on a server, signs in and calls
 * OnlineRun::PlayMatch until the asked number is played or one fails. PlayMatch asks the backend
 * for a room and then loops: it turns elapsed real time into engine steps, lets MatchTracer and
 * Autoplay look at the game after each step, and reacts to the room, a challenge and the active
 * scene. LetGoOfTheServer comes last, while the engine and its network still exist.
 */
#include "app/HeadlessOnline.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <thread>

#include "app/Autoplay.h"
#include "app/EmbeddedServer.h"
#include "app/HeadlessSignIn.h"
#include "app/MatchTracer.h"
#include "app/OnlineServices.h"
#include "app/OptionValues.h"
#include "core/GameManager.h"
#include "online/BackendManager.h"
#include "online/ControlAvatars.h"
#include "online/InvitationListener.h"
#include "online/RoomData.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/Paths.h"
#include "scenes/GameScene.h"
#include "scenes/LoginSplash.h"
#include "scenes/MenuScene.h"

namespace tiravel {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
// Taken from HeadlessOnlineGame so that the time PlayMatch subtracts for a step stays the time the
// driver advances the game by.
constexpr double kStepSeconds = HeadlessOnlineGame::kStepSeconds;
// Matchmaking plus a whole match at the slowest scale stays well within this.
constexpr auto kMatchGiveUp = 30min;
// A gap between two loops longer than this is the process stalled, not a frame.
constexpr double kStallSeconds = 1.0;
// The balance reads after an open settle take some 15 s in all.
constexpr auto kBalanceGiveUp = 30s;

// ReturnToMatch: the game started again while its match runs, taking the menu's "Return to your match".
enum class Entry { Table, PrivateCreate, PrivateJoin, AwaitChallenge, ReturnToMatch };

// One parsed command line. Which fields matter depends on entry: code belongs to PrivateJoin,
// startWith and challenge to PrivateCreate, and acceptChallenges to AwaitChallenge.
struct OnlineOptions {
    Entry entry = Entry::Table;
    MyGameMode mode = MyGameMode::Classic;
    MyGameType type = MyGameType::TwoPlayer;
    int stake = 0;
    std::string code;
    int startWith = 2;
    int matches = 1;
    double timeScale = 1.0;
    std::string traceFile;
    // --challenge: the player the owner of a private room challenges once it is open.
    std::string challenge;
    // --accept-challenges / --decline-challenges: how a waiting player answers.
    bool acceptChallenges = true;
};

// Either options is set and error is empty, or options is empty and error holds the message for
// the user.
struct ParsedOnline {
    std::optional<OnlineOptions> options;
    std::string error;
};

// Compares the text with the name of each type a table can have. Private is not among them, so
// --online cannot ask for it; the private options set that type themselves.
std::optional<MyGameType> TableType(const std::string& text) {
    for (MyGameType type : {MyGameType::TwoPlayer, MyGameType::FourPlayer, MyGameType::ThreePlayers}) {
        if (text == ToString(type)) {
            return type;
        }
    }
    return std::nullopt;
}

// Reads the arguments from left to right and stops at the first bad one. When several entry
// options are given, the last one decides entry, since each overwrites it.
ParsedOnline ParseOnlineOptions(const std::vector<std::string>& arguments) {
    OnlineOptions options;
    bool entryGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Looks ahead without moving i. Past the end it gives an empty string, so a missing value
        // goes through the same checks as a wrong one instead of reading outside the list.
        const auto next = [&](std::size_t ahead) {
            return i + ahead < arguments.size() ? arguments[i + ahead] : std::string();
        };
        const std::string& argument = arguments[i];
        if (argument == "--online") {
            const auto mode = ParseGameMode(next(1));
            const auto type = TableType(next(2));
            const auto stake = ParseNumber<int>(next(3));
            // The order matters: the stake is dereferenced only after the test that it was parsed.
            if (!mode || !type || !stake || !IsTableStake(*stake)) {
                return {std::nullopt,
                        "--online needs MODE (Classic|Master|Quick) TYPE (TwoPlayer|FourPlayer) "
                        "and a table STAKE"};
            }
            options.entry = Entry::Table;
            options.mode = *mode;
            options.type = *type;
            options.stake = *stake;
            entryGiven = true;
            // Skips the three values; the loop's own ++i then steps past the option. With --online
            // at index 0, i becomes 3 and then 4, the next option.
            i += 3;
        } else if (argument == "--private-create") {
            const auto mode = ParseGameMode(next(1));
            const auto stake = ParseNumber<int>(next(2));
            if (!mode || !stake || !IsTableStake(*stake)) {
                return {std::nullopt, "--private-create needs MODE and a table STAKE"};
            }
            options.entry = Entry::PrivateCreate;
            options.mode = *mode;
            options.type = MyGameType::Private;
            options.stake = *stake;
            entryGiven = true;
            i += 2;
        } else if (argument == "--private-join") {
            if (next(1).size() != 8 ||
                !std::ranges::all_of(next(1), [](char c) { return c >= '0' && c <= '9'; })) {
                return {std::nullopt, "--private-join needs an 8-digit room code"};
            }
            options.entry = Entry::PrivateJoin;
            options.type = MyGameType::Private;
            // Kept as text, not as a number, so a code such as 00123456 keeps its leading zeros.
            options.code = next(1);
            entryGiven = true;
            ++i;
        } else if (argument == "--challenge") {
            if (next(1).empty()) {
                return {std::nullopt, "--challenge needs a player id"};
            }
            options.challenge = next(1);
            ++i;
        } else if (argument == "--accept-challenges" || argument == "--decline-challenges") {
            options.entry = Entry::AwaitChallenge;
            options.type = MyGameType::Private;
            // Both options share this branch and differ only in this flag; if both are given, the
            // later one counts.
            options.acceptChallenges = argument == "--accept-challenges";
            entryGiven = true;
        } else if (argument == "--return-to-match") {
            options.entry = Entry::ReturnToMatch;
            entryGiven = true;
        } else if (argument == "--start-with") {
            const auto players = ParseNumber<int>(next(1));
            if (!players || *players < 2 || *players > 4) {
                return {std::nullopt, "--start-with needs 2, 3 or 4"};
            }
            options.startWith = *players;
            ++i;
        } else if (argument == "--matches") {
            const auto matches = ParseNumber<int>(next(1));
            if (!matches || *matches < 1) {
                return {std::nullopt, "--matches needs a number of at least 1"};
            }
            options.matches = *matches;
            ++i;
        } else if (argument == "--time-scale") {
            const auto scale = ParseNumber<double>(next(1));
            // The bounds set how many steps a pass of the loop in PlayMatch runs on the board. At
            // 1000, a 2 ms pass owes 2 s of game time, or 100 steps; at 0.1 it owes 0.2 ms, so a
            // step comes about every 100 passes.
            if (!scale || *scale < 0.1 || *scale > 1000) {
                return {std::nullopt, "--time-scale needs a number from 0.1 to 1000"};
            }
            options.timeScale = *scale;
            ++i;
        } else if (argument == "--trace") {
            if (next(1).empty()) {
                return {std::nullopt, "--trace needs a file"};
            }
            options.traceFile = next(1);
            ++i;
        } else {
            return {std::nullopt, "unknown option " + argument};
        }
    }
    // Options such as --matches or --trace only adjust a run, so on their own they do not say what
    // to play.
    if (!entryGiven) {
        return {std::nullopt, "say --online, --private-create, --private-join or --return-to-match"};
    }
    return {options, ""};
}

// Plays the matches of one run: the engine steps in real time during the matchmaking and `timeScale`
// times faster from the board scene on.
class OnlineRun {
  public:
    // Keeps references to the engine, driver, options and output, so all of them must outlive the
    // run. trace may be null, and is handed on to the tracer of each match.
    OnlineRun(Engine& engine, HeadlessDriver& driver, const OnlineOptions& options, std::ostream& out,
              std::ostream* trace)
        : engine_(engine), driver_(driver), options_(options), out_(out), trace_(trace) {}

    // Returns true when the match reached its results or a challenge was declined as asked, and
    // false after printing the reason when it was lost. One OnlineRun plays its matches one after
    // another on the same sign-in.
    bool PlayMatch() {
        // The player signed in for this match: a dropped connection signs out and the splash may sign in
        // again with another BackendManager, which does not carry this match on.
        const Handle<BackendManager> signedIn = GameManager::Instance().backendManager;
        BackendManager* backend = signedIn.Get();
        if (backend == nullptr) {
            out_ << "Signed out before the match\n";
            return false;
        }
        // Has to come before the requests below: they take no mode, type or stake as arguments,
        // and OpenScreen is what writes these into GameManager.
        OpenScreen();
        switch (options_.entry) {
            case Entry::Table:
                backend->JoinRoomAndStartGame();
                break;
            case Entry::PrivateCreate:
                backend->CreatePrivateRoom();
                break;
            case Entry::PrivateJoin:
                backend->JoinPrivateRoom(options_.code);
                break;
            case Entry::AwaitChallenge:
                invitation_ = &engine_.CreateObject("InvitationDialog").AddComponent<InvitationListener>();
                break;
            case Entry::ReturnToMatch:
                break;  // once the connection names the match (below)
        }
        MatchTracer tracer(trace_);
        Autoplay autoplay;
        bool codeShown = false;
        bool boardSeen = false;
        bool finished = false;
        bool started = false;
        bool returnAsked = false;
        std::string room;
        const auto giveUp = Clock::now() + kMatchGiveUp;
        auto last = Clock::now();
        // Game time that has passed but is not yet stepped. What is left below one step is carried
        // into the next pass, so short passes lose no time. At scale 10, a 5 ms pass owes 0.05 s:
        // two steps of 0.02 s run and 0.01 s stays.
        double owed = 0;
        while (true) {
            std::this_thread::sleep_for(2ms);
            const auto now = Clock::now();
            const bool onBoard = engine_.scenes().activeSceneName() == GameScene::kName;
            const double elapsed = std::chrono::duration<double>(now - last).count();
            // A stall of the whole process (stopped, as a phone in a tunnel) passes in real time: scaled,
            // 30 s would use up the real-time allowances (the reconnecting window's 60 s) at once.
            owed += elapsed > kStallSeconds ? elapsed : elapsed * (onBoard ? options_.timeScale : 1.0);
            last = now;
            for (; owed >= kStepSeconds; owed -= kStepSeconds) {
                driver_.StepOnce();
                // The tracer looks before Autoplay acts, so it sees the state the step produced
                // and not one already changed by a press. finished keeps only the answer of the
                // latest step.
                finished = tracer.Observe(engine_);
                autoplay.Tick(engine_);
            }
            // backend is a plain pointer copied from this handle, and the steps above may have
            // ended the sign-in. This test therefore stands before each use of backend in the rest
            // of the pass.
            if (signedIn.Get() == nullptr) {
                out_ << "The match was lost: the connection to the game server was lost\n";
                return false;
            }
            IRealtimeClient* realtime = engine_.services().realtime;
            if (!backend->lastRoomFailure.empty()) {
                out_ << backend->lastRoomFailure << "\n";
                return false;
            }
            // Asked on each pass because the match to return to is known only some time after the
            // connection is up. returnAsked keeps the request to a single one.
            if (options_.entry == Entry::ReturnToMatch && !returnAsked && backend->MatchToReturnTo()) {
                returnAsked = true;
                backend->ReturnToMatch();
            }
            // Only AwaitChallenge sets invitation_, so the other entries skip this. Accepting
            // leaves the loop running, and the room and board are then followed as for any other
            // entry.
            if (invitation_ != nullptr && invitation_->Shown()) {
                if (!options_.acceptChallenges) {
                    return Decline();
                }
                invitation_->hideDialog(InvitationListener::kAccepted);
            }
            if (realtime != nullptr && realtime->InRoom()) {
                room = realtime->RoomName();
                if (options_.entry == Entry::PrivateCreate && !codeShown) {
                    // std::endl flushes the line, so whoever reads this output gets the code while
                    // the room still waits for players.
                    out_ << room << std::endl;
                    codeShown = true;
                    if (!options_.challenge.empty()) {
                        // The message is the stake and the room joined by a semicolon: stake 500
                        // in room 12345678 gives "500;12345678".
                        backend->challengeFriend(options_.challenge,
                                                 std::to_string(options_.stake) + ";" + room);
                    }
                }
                // Without started, StartGame would be called again on each pass while enough
                // players are in the room.
                if (options_.entry == Entry::PrivateCreate && !started &&
                    realtime->RoomPlayerCount() >= options_.startWith) {
                    started = true;
                    backend->StartGame();
                }
            }
            // The scene is read again because the steps above may have changed it since onBoard
            // was set. The menu ends the loop only after the board was seen, as the run also
            // begins in the menu.
            boardSeen = boardSeen || engine_.scenes().activeSceneName() == GameScene::kName;
            if (boardSeen && engine_.scenes().activeSceneName() == MenuScene::kName) {
                break;
            }
            if (Clock::now() > giveUp) {
                out_ << "The match did not end\n";
                return false;
            }
        }
        // Back in the menu without the tracer reporting an end means the board was left early, so
        // no summary is printed.
        if (!finished) {
            out_ << "The match was lost: " << LeftEarlyReason() << "\n";
            return false;
        }
        WaitForTheBalance(*backend);
        out_ << Summary(tracer, room).dump() << std::endl;
        return true;
    }

  private:
    // The coins printed are the server's once the match is settled.
    void WaitForTheBalance(BackendManager& backend) {
        // Steps at real speed whatever the time scale, since the answer comes from the server.
        // After the limit it simply returns, and the summary then shows the coins known so far.
        const auto giveUp = Clock::now() + kBalanceGiveUp;
        while (backend.BalancePending() && Clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::duration<double>(kStepSeconds));
            driver_.StepOnce();
        }
    }

    // Declining leaves the set-up as it was and no room is entered: both are printed for the caller to see.
    bool Decline() {
        const GameManager& game = GameManager::Instance();
        // Copied before the dialog is hidden, so the printed name does not depend on what hiding
        // does to the invitation.
        const std::string challengedRoom = invitation_->roomName;
        invitation_->hideDialog("declined");
        const IRealtimeClient* realtime = engine_.services().realtime;
        out_ << nlohmann::ordered_json{{"declined", challengedRoom},
                                       {"in_room", realtime != nullptr && realtime->InRoom()},
                                       {"type", std::string(ToString(game.type))},
                                       {"stake", game.payoutCoins}}
                    .dump()
             << std::endl;
        return true;
    }

    // Why the board went back to the menu before the results, as the player saw it.
    std::string LeftEarlyReason() const {
        // The connection message is chosen only if the dialog is really showing; the object merely
        // existing is not enough.
        if (const GameObject* lost = engine_.Find(LoginSplash::kConnectionLost);
            lost != nullptr && lost->Find(LoginSplash::kConnectionLostDialog)->activeInHierarchy()) {
            return "Connection lost: the game server cannot be reached";
        }
        return "the board was left for the menu before the results";
    }

    // The matchmaking screen of the menu, without widgets: it counts the seats and starts the match.
    void OpenScreen() {
        GameManager& game = GameManager::Instance();
        // A player waiting for a challenge keeps the menu's set-up: only an accepted challenge changes it.
        if (options_.entry != Entry::AwaitChallenge) {
            game.type = options_.type;
            game.mode = options_.mode;
            game.payoutCoins = options_.stake;
            game.JoinedByID = options_.entry == Entry::PrivateJoin;
        }
        // Reuses the screen the game already holds. A newly created one gets one engine step
        // before reset(), which runs for either, so each match starts from a reset screen.
        ControlAvatars* screen = game.controlAvatars.Get();
        if (screen == nullptr) {
            screen = &engine_.CreateObject("MatchPlayers").AddComponent<ControlAvatars>();
            driver_.StepOnce();
        }
        screen->reset();
    }

    // The ordered JSON type keeps the keys in the order written here, so each line has the same
    // layout.
    nlohmann::ordered_json Summary(const MatchTracer& tracer, const std::string& room) const {
        const GameManager& game = GameManager::Instance();
        const MatchTally& tally = tracer.tally();
        nlohmann::ordered_json order = nlohmann::ordered_json::array();
        nlohmann::ordered_json seats = nlohmann::ordered_json::array();
        for (const std::string& id : tracer.seatIds()) {
            seats.push_back(id);
        }
        // places holds seat indexes in finishing order, translated here to player ids: seats a, b,
        // c with places 2, 0, 1 give c, a, b. at() throws on an index without a seat.
        for (int seat : tally.places) {
            order.push_back(tracer.seatIds().at(static_cast<std::size_t>(seat)));
        }
        return {{"players", static_cast<int>(tracer.seatIds().size())},
                {"mode", std::string(ToString(game.mode))},
                {"order", order},
                {"turns", tally.turns},
                {"rolls", tally.rolls},
                {"moves", tally.moves},
                {"captures", tally.captures},
                {"virtual_seconds", tally.seconds},
                {"coins", game.myPlayerData.GetCoins()},
                {"stalemate", tally.stalemate},
                {"room", room},
                {"seat_ids", seats},
                {"desyncs", tally.desyncs},
                {"player", BackendManager::BackendId}};
    }

    Engine& engine_;
    HeadlessDriver& driver_;
    const OnlineOptions& options_;
    std::ostream& out_;
    std::ostream* trace_;
    InvitationListener* invitation_ = nullptr;
};

// The clients' last completions wait on the main thread holding their connections; they are run (or
// dropped) here while the network thread still exists, since a connection must not outlive it.
void LetGoOfTheServer(HeadlessDriver& driver) {
    // The backend may already be gone after a lost connection; the frames below run in either
    // case.
    if (BackendManager* backend = GameManager::Instance().backendManager.Get()) {
        backend->ReleaseServices();
    }
    // 25 frames with 4 ms of sleep give the network thread at least 100 ms of real time to hand
    // over its completions, and each step lets the main thread run them.
    for (int frame = 0; frame < 25; ++frame) {
        std::this_thread::sleep_for(4ms);
        driver.StepOnce();
    }
}

}  // namespace

// The six names are those that set entryGiven in ParseOnlineOptions. An entry option added there
// must be added here too, or it will not be recognised as a request for online play.
bool OnlineRequested(const LaunchOptions& launch) {
    return std::ranges::any_of(launch.modeArguments, [](const std::string& argument) {
        return argument == "--online" || argument == "--private-create" || argument == "--private-join" ||
               argument == "--accept-challenges" || argument == "--decline-challenges" ||
               argument == "--return-to-match";
    });
}

// Returns 2 when the arguments or the server cannot be used, 1 when the trace file, the sign-in or
// a match fails, and 0 when all the matches went through.
int RunHeadlessOnline(const LaunchOptions& launch, const IPictureDecoder& pictures, std::istream& in,
                      std::ostream& out, std::ostream& err) {
    const ParsedOnline parsed = ParseOnlineOptions(launch.modeArguments);
    if (!parsed.options) {
        err << "tiravel: " << parsed.error << "\n";
        return 2;
    }
    // A reference into parsed, which OnlineRun keeps as well, so parsed has to stay alive until
    // the run is over.
    const OnlineOptions& options = *parsed.options;
    // Without --server the run plays on the local server a game window of this user hosts, once that
    // server proved it knows the window's secret: a second device on the same desktop.
    std::string server = launch.server;
    if (server.empty()) {
        const auto port = EmbeddedServer::FindRunning(EmbeddedServer::DefaultInstanceFile());
        if (!port) {
            err << "tiravel: no --server given and no game window of yours runs a local server\n";
            return 2;
        }
        server = "ws://127.0.0.1:" + std::to_string(*port);
    }
    const auto address = net::ParseServerAddress(server);
    if (!address.address) {
        err << "tiravel: " << address.error << "\n";
        return 2;
    }
    std::ofstream traceFile;
    if (!OpenTraceFile(options.traceFile, traceFile, err)) {
        return 1;
    }
    // seedGiven decides, not the value of the seed, so 0 can be asked for like any other number.
    // Otherwise the clock makes each run differ.
    const std::uint64_t seed =
        launch.seedGiven ? launch.seed : static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
    HeadlessOnlineGame headless(launch, seed, *address.address, pictures);
    Engine& engine = headless.engine;
    HeadlessDriver& driver = headless.driver;
    if (!SignInThroughSplash(engine, driver, launch, in, out)) {
        return 1;
    }
    // A trace stream that was not opened is passed as null.
    OnlineRun run(engine, driver, options, out, traceFile.is_open() ? &traceFile : nullptr);
    int code = 0;
    // Stops at the first match that fails, and its code becomes the exit code.
    for (int match = 0; match < options.matches && code == 0; ++match) {
        code = run.PlayMatch() ? 0 : 1;
    }
    // Reached after a failed match too, while headless still holds the engine and the services.
    LetGoOfTheServer(driver);
    return code;
}

}  // namespace tiravel
