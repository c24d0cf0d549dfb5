/*
 * Turns a recorded match, one JSON object per line, back into play on the real board and stops at
 * the first line that disagrees with the rules. Read picks one match out of the trace, Load checks
 * its dice and seats its players in the GameManager singleton, and Reset puts the board before the
 * first line. From there Step takes one line at a time through Apply, either paced by Update or at
 * once from PlayToEnd and GoToTurn. The board's own match state decides every move, and the
 * recorded lines are compared with it. The first disagreement is kept in fault_, which halts all
 * playing until a Reset.
 */
#include "match/MatchReplay.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/GameManager.h"
#include "ludo/BoardLayout.h"
#include "ludo/GameDiceController.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPawnController.h"
#include "match/RefereedDice.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Text.h"
#include "rules/Rules.h"

namespace tiravel {
namespace {

// Pawn timings at 1x. SetSpeed divides them, so at 4x a step takes 0.0325 s and an entry 0.0625 s.
constexpr float kStepSeconds = 0.13f;
constexpr float kEnterSeconds = 0.25f;
constexpr int kFaces = 6;

// How long a line holds the screen at 1x before the next one.
constexpr double kTurnSeconds = 0.4;
constexpr double kRollSeconds = 0.8;
constexpr double kMoveSeconds = 0.2;

// Seat and pawn are printed as the trace numbers them, from 0, while the status texts show seat +
// 1. An empty `what` leaves a leading space, which messages such as "the rules do not send" +
// Describe("", ...) count on.
std::string Describe(const std::string& what, int pawn, int seat) {
    return what + " pawn " + std::to_string(pawn) + " of seat " + std::to_string(seat);
}

// Throws instead of falling back to a default, so that a damaged line becomes a fault at its own
// number: Step and CheckRefereedDice catch it. A value such as 3.0 or "3" is refused too, since
// only a JSON integer passes.
int IntOf(const nlohmann::json& event, const char* key) {
    const auto found = event.find(key);
    if (found == event.end() || !found->is_number_integer()) {
        throw std::invalid_argument(std::string("no number \"") + key + "\"");
    }
    return found->get<int>();
}

// The text counterpart of IntOf, with the same contract: a missing key or another type throws.
std::string TextOf(const nlohmann::json& event, const char* key) {
    const auto found = event.find(key);
    if (found == event.end() || !found->is_string()) {
        throw std::invalid_argument(std::string("no text \"") + key + "\"");
    }
    return found->get<std::string>();
}

}  // namespace

// ---------------------------------------------------------------- the dice of a refereed match

// The rolls of a refereed match's trace against the seed its result revealed: a roll the seed does not
// give is reported at its line, with what was announced and what the seed gives.
std::optional<ReplayFault> CheckRefereedDice(const ReplayScript& script) {
    const auto dice = std::find_if(script.lines.begin(), script.lines.end(),
                                   [](const auto& line) { return line.event.value("ev", "") == "dice"; });
    if (dice == script.lines.end()) {
        return std::nullopt;  // an offline match, or one of an unrefereed room
    }
    // Follows the line being read so that the catch below can name it. It starts at the dice line
    // because that one is read first.
    const ReplayScript::Line* at = &*dice;
    try {
        const auto& seats = script.start.at("seats");
        RefereedDice checked(TextOf(dice->event, "matchId"), TextOf(dice->event, "commitment"),
                             IntOf(dice->event, "seat"));
        checked.SetLocalNonce(TextOf(dice->event, "nonce"));
        std::vector<int> rollLines;
        for (const auto& line : script.lines) {
            at = &line;
            const std::string ev = line.event.value("ev", "");
            if (ev == "roll") {
                const int seat = IntOf(line.event, "seat");
                // at() throws for a seat outside the list, and a negative seat becomes a huge
                // index that throws as well, so a bad seat ends as a fault at this line.
                const bool computer = seats.at(static_cast<std::size_t>(seat)).at("bot").get<bool>();
                checked.Record(
                    {seat, IntOf(line.event, "value"), computer, line.event.value("super", false)});
                // Must be pushed once for each Record, or the indexes in a verdict would point at
                // the wrong lines.
                rollLines.push_back(line.number);
            } else if (ev == "reveal") {
                // The nonces are required, while a missing superDice list counts as empty.
                RefereedDice::Reveal reveal{TextOf(line.event, "seed"),
                                            {},
                                            line.event.value("superDice", std::vector<std::uint32_t>{})};
                for (const auto& nonce : line.event.at("nonces")) {
                    reveal.nonces.push_back({IntOf(nonce, "seat"), TextOf(nonce, "nonce")});
                }
                // The first reveal settles the matter: lines after it are not looked at here.
                const RefereedDice::Verdict verdict = checked.Verify(reveal);
                if (verdict.passed) {
                    return std::nullopt;
                }
                // A failure that belongs to no single roll is reported at the reveal line itself.
                const int faultLine = verdict.failedRoll ? rollLines[*verdict.failedRoll] : line.number;
                return ReplayFault{faultLine, "the dice failed their check: " + verdict.reason};
            }
        }
    } catch (const std::exception& error) {
        return ReplayFault{at->number, std::string("a refereed line cannot be read: ") + error.what()};
    }
    // Reached only when no reveal line turned up. The fault is placed one past the last line,
    // where the missing line would have stood.
    return ReplayFault{script.lastLine + 1,
                       "a refereed match without its revealed seed: its dice cannot be checked"};
}

// ---------------------------------------------------------------- reading a trace

ReplayScript ReplayScript::Read(const std::string& text, int match, std::optional<ReplayFault>& fault) {
    ReplayScript script;
    std::istringstream in(text);
    std::string row;
    int number = 0;
    int boards = 0;
    // Matches are told apart by their board lines alone. Blank rows are skipped but still counted,
    // so the numbers agree with the file as an editor shows it.
    while (std::getline(in, row)) {
        ++number;
        if (row.empty()) {
            continue;
        }
        // With exceptions turned off, broken JSON comes back as a discarded value. Lines of
        // earlier matches pass this check too, so a damaged line ahead of the wanted match also
        // stops the reading.
        nlohmann::json event = nlohmann::json::parse(row, nullptr, false);
        if (event.is_discarded() || !event.is_object() || !event.contains("ev")) {
            fault = ReplayFault{number, "not a line of a match trace"};
            return script;
        }
        if (event["ev"] == "board") {
            // For match 2, the first board line is passed over, the second is stored and a third
            // ends the loop, so nothing behind it is parsed.
            if (++boards > match) {
                break;
            }
            if (boards == match) {
                script.board = std::move(event);
            }
            continue;
        }
        if (boards != match) {
            continue;
        }
        // Counts only lines of the chosen match after its board, the start line included, so it is
        // set even when nothing follows the start.
        script.lastLine = number;
        // A JSON value is null until assigned, so this holds just for the first line after the
        // board, which has to be the start line.
        if (script.start.is_null()) {
            if (event["ev"] != "start") {
                fault = ReplayFault{number, "the match has no start line after its board"};
                return script;
            }
            script.start = std::move(event);
            continue;
        }
        script.lines.push_back({number, std::move(event)});
    }
    // Both cases need the whole text read: too few board lines, or a board with nothing after it.
    if (boards < match) {
        fault = ReplayFault{
            number, "the trace has " + std::to_string(boards) + " matches, not " + std::to_string(match)};
    } else if (script.start.is_null()) {
        fault = ReplayFault{number, "the match has no start line"};
    }
    return script;
}

ReplayScript ReplayScript::ReadFile(const std::string& path, int match, std::optional<ReplayFault>& fault) {
    std::ifstream file(path);
    if (!file) {
        fault = ReplayFault{0, "cannot read " + path};
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Read(text.str(), match, fault);
}

// ---------------------------------------------------------------- loading

bool ReplayDirector::Load(ReplayScript script) {
    // Needs `board` to be built already. Everything that can refuse the match runs first. The
    // pawns, dice and controller of the board are set up only after the fault check, and Reset
    // comes near the end because it uses the seated players.
    script_ = std::move(script);
    // Indexes into script_.lines, not file line numbers: turn n starts at turnLines_[n - 1].
    turnLines_.clear();
    for (std::size_t i = 0; i < script_.lines.size(); ++i) {
        if (script_.lines[i].event.value("ev", "") == "turn") {
            turnLines_.push_back(i);
        }
    }
    GameManager& game = GameManager::Instance();
    game.playerObjects.clear();
    lineNumber_ = script_.lines.empty() ? script_.lastLine : script_.lines.front().number - 1;
    try {
        const std::string mode = script_.start.at("mode").get<std::string>();
        // A mode other than "Master" or "Quick" is played as Classic.
        game.mode = mode == "Master"  ? MyGameMode::Master
                    : mode == "Quick" ? MyGameMode::Quick
                                      : MyGameMode::Classic;
        game.needToKillOpponentToEnterHome = game.mode != MyGameMode::Classic;
        const auto& seats = script_.start.at("seats");
        const auto& paths = script_.board.at("paths");
        // Expect records a fault and returns, it does not throw. The loop below therefore tests
        // fault_ before it touches a seat.
        Expect(seats.size() >= 2 && seats.size() <= BoardLayout::kPlaces && paths.size() == seats.size(),
               "a match of two to four seats, each with its path");
        for (std::size_t seat = 0; !fault_ && seat < seats.size(); ++seat) {
            const std::string id = seats[seat].at("id").get<std::string>();
            const bool bot = seats[seat].at("bot").get<bool>();
            // The start square of a seat's path says which place of the board it had.
            const int start = paths[seat].at(0).get<int>();
            // Seat and place are different numbers: the second seat of a match need not have had
            // the second place. The quotient is used as an index only after the range check that
            // follows.
            const int place = start / BoardLayout::kStartSpacing;
            Expect(start >= 0 && start < BoardLayout::kTrackSquares, "a path that starts on the track");
            if (fault_) {
                break;
            }
            auto player = bot ? std::make_shared<PlayerObject>(id, id, Sprite{})
                              : std::make_shared<PlayerObject>(id, id, Sprite{}, PlayerObject::LocalHuman{});
            // Every seat's rolls and moves come from the record, a computer seat's too: no seat plays itself.
            player->isBot = false;
            const auto p = static_cast<std::size_t>(place);
            // The player gets handles to the board's own objects at that place. From here on dice
            // and pawns are reached by seat number, and the place is no longer needed.
            player->dice = board.dice[p];
            player->homeLockObjects = board.homeLocks[p];
            for (std::size_t i = 0; i < player->pawns.size(); ++i) {
                player->pawns[i] = board.pawns[p][i];
            }
            game.playerObjects.push_back(std::move(player));
        }
    } catch (const std::exception& error) {
        fault_ = ReplayFault{script_.lastLine,
                             std::string("the board or start line cannot be read: ") + error.what()};
    }
    if (!fault_) {
        // Checked once, before any line is played, which is why Apply can pass over the dice and
        // reveal lines.
        fault_ = CheckRefereedDice(script_);
    }
    if (fault_) {
        return false;
    }
    for (std::size_t seat = 0; seat < game.playerObjects.size(); ++seat) {
        for (const auto& object : game.playerObjects[seat]->pawns) {
            auto* pawn = object->GetComponent<LudoPawnController>();
            pawn->setPlayerIndex(static_cast<int>(seat));
            pawn->canMakeJoint = game.mode == MyGameMode::Master;
        }
    }
    // The recorded rolls and moves are shown, never asked for: no dice or pawn of the replay answers.
    for (const Handle<GameObject>& dice : board.dice) {
        if (auto* controller = dice->GetComponent<GameDiceController>()) {
            controller->isMyDice = false;
        }
    }
    // The places nobody sits at show nothing, as on the match screen.
    for (std::size_t place = 0; place < board.pawns.size(); ++place) {
        // The player does not store its place, so an occupied place is recognised by its dice
        // object being some seat's dice.
        const bool used = std::any_of(game.playerObjects.begin(), game.playerObjects.end(),
                                      [&](const auto& seat) { return seat->dice == board.dice[place]; });
        board.dice[place]->SetActive(used);
        for (const Handle<GameObject>& pawn : board.pawns[place]) {
            pawn->SetActive(used);
        }
    }
    board.controller->GameGui = &gameObject();
    game.myPlayerIndex = 0;
    Reset();
    // SetSpeed works on the seated pawns, so a speed chosen before loading reaches them only here.
    SetSpeed(speed_);
    return true;
}

// Goes back to before the first line, with turn 0. The script, the turn index, the pause and the
// speed are kept.
void ReplayDirector::Reset() {
    GameManager& game = GameManager::Instance();
    next_ = 0;
    turn_ = 0;
    // Without a "first" entry seat 0 is to move, until the first turn line says otherwise.
    current_ = script_.start.value("first", 0);
    game.currentPlayer = game.playerObjects.empty() ? nullptr : game.playerObjects.front();
    board.controller->BeginMatch();
    board.controller->ShowPosition(board.controller->Match());
    // This also disarms a leftover pairPartner_: ApplyMove looks at the partner only when a pawn
    // has moved, and each move that is made sets it anew.
    lastMover_ = nullptr;
    // Clearing the fault is what lets a stopped replay be taken back to an earlier turn.
    fault_.reset();
    wait_ = 0;
}

// ---------------------------------------------------------------- playing

bool ReplayDirector::PlayToEnd() {
    // Goes on from the current line without rewinding, and takes no notice of the pause.
    while (!fault_ && !finished()) {
        Step(true);
    }
    return !fault_;
}

void ReplayDirector::Update() {
    if (paused_ || fault_ || finished()) {
        return;
    }
    if (wait_ > 0) {
        // The wait is counted in 1x seconds and used up faster at higher speed: the 0.8 s of a
        // roll last 0.2 s at 4x. The frame that uses up the rest still returns, so the next line
        // comes a frame later at the earliest.
        wait_ -= engine().deltaTime() * speed_;
        return;
    }
    if (Walking()) {
        return;  // the next line once the board has shown this one
    }
    // Taken before Step moves next_ on. The reference stays valid because playing never changes
    // script_.lines.
    const nlohmann::json& event = script_.lines[next_].event;
    if (Step(false)) {
        wait_ = SecondsOf(event);
    }
}

bool ReplayDirector::Step(bool instant) {
    // Must not be called once finished() holds. next_ moves on before the line is applied, so an
    // "end" line can overwrite it with the end of the script, and a refused line is not tried
    // again.
    const ReplayScript::Line& line = script_.lines[next_++];
    lineNumber_ = line.number;
    try {
        Apply(line, instant);
    } catch (const std::exception& error) {
        // Expect keeps the first fault, so an exception that follows a refused check does not
        // replace its reason.
        Expect(false, std::string("a line that cannot be read: ") + error.what());
    }
    if (!fault_ && finished() && line.event.value("ev", "") != "end") {
        fault_ = ReplayFault{script_.lastLine + 1, "the trace ends before the match does"};
    }
    if (fault_) {
        ShowFault(*fault_);
    }
    return !fault_;
}

void ReplayDirector::Apply(const ReplayScript::Line& line, bool instant) {
    const nlohmann::json& event = line.event;
    const std::string ev = event.at("ev").get<std::string>();
    GameManager& game = GameManager::Instance();
    if (ev == "turn") {
        const int seat = IntOf(event, "seat");
        Expect(seat >= 0 && seat < SeatCount(), "a turn of a seat the match does not have");
        // Expect does not leave the method, so each branch that goes on to use a checked value has
        // to return here itself.
        if (fault_) {
            return;
        }
        current_ = seat;
        ++turn_;
        game.currentPlayer = game.playerObjects[static_cast<std::size_t>(seat)];
        for (const auto& each : game.playerObjects) {
            if (auto* dice = each->dice ? each->dice->GetComponent<GameDiceController>() : nullptr) {
                each == game.currentPlayer ? dice->DisableDiceShadow() : dice->EnableDiceShadow();
            }
        }
        ShowStatus("Turn " + std::to_string(turn_) + " of " + std::to_string(turnCount()) + ": seat " +
                   std::to_string(seat + 1));
    } else if (ev == "roll") {
        const int seat = IntOf(event, "seat");
        // Kept for the move lines that follow, which carry no roll of their own: ApplyMove tests
        // and walks by it.
        roll_ = IntOf(event, "value");
        Expect(seat == current_,
               "a roll of seat " + std::to_string(seat) + " in seat " + std::to_string(current_) + "'s turn");
        Expect(roll_ >= 1 && roll_ <= kFaces, "a roll of " + std::to_string(roll_));
        if (fault_) {
            return;
        }
        auto* dice = game.currentPlayer->dice->GetComponent<GameDiceController>();
        dice->RollDiceStart(roll_);
        // Instant play applies many lines within one call, so the face is set now and not left to
        // later frames.
        if (instant) {
            dice->SetDiceValue();
        }
    } else if (ev == "move") {
        ApplyMove(event, instant);
    } else if (ev == "capture") {
        const int seat = IntOf(event, "seat");
        const int pawn = IntOf(event, "pawn");
        // A capture line moves nothing. The move before it has already sent the pawn home through
        // the rules, and this only confirms that it stands in the yard.
        Expect(Pawn(seat, pawn) != nullptr && Match().Pawn(seat, pawn).position == rules::kYard,
               "the rules do not send" + Describe("", pawn, seat) + " home here");
    } else if (ev == "pair") {
        const int seat = IntOf(event, "seat");
        const int pawn = IntOf(event, "pawn");
        const int with = IntOf(event, "with");
        // Likewise a check only: the pair must already exist in the match state after the move.
        Expect(Pawn(seat, pawn) != nullptr && Match().Pawn(seat, pawn).partner == with,
               "the rules do not pair" + Describe("", pawn, seat) + " with pawn " + std::to_string(with));
    } else if (ev == "finish") {
        ShowStatus("Seat " + std::to_string(IntOf(event, "seat") + 1) + " takes place " +
                   std::to_string(IntOf(event, "place")));
    } else if (ev == "stalemate") {
        ShowStatus("No pawn can move any more");
    } else if (ev == "dice" || ev == "reveal" || ev == "desync") {
        // The dice were checked as the match was loaded; a desync changes nothing on the board.
    } else if (ev == "end") {
        ShowStatus("The match is over");
        // Jumps past whatever follows, so finished() holds from here on.
        next_ = script_.lines.size();
    } else {
        // An unknown line is refused and not skipped, since it might have changed the match in a
        // way the board would not show.
        Expect(false, "a line of an unknown kind \"" + ev + "\"");
    }
}

// The move a recorded line says, as another client's move is replayed: the rules must let the pawn move
// by the roll from where it stands, to where the line says. A pair's second line follows its first.
void ReplayDirector::ApplyMove(const nlohmann::json& event, bool instant) {
    const int seat = IntOf(event, "seat");
    const int index = IntOf(event, "pawn");
    const int from = IntOf(event, "from");
    const int to = IntOf(event, "to");
    LudoPawnController* pawn = Pawn(seat, index);
    Expect(seat == current_ && pawn != nullptr, Describe("a move of", index, seat) + " out of its turn");
    if (fault_) {
        return;
    }
    const int standing = Match().Pawn(seat, index).position;
    // Say a pair stands at 10 and the first line takes pawn 0 to 14. Pawn 1 walks along, so its
    // own line, 10 to 14, finds it already at 14 and is passed over. The partner is then cleared,
    // so only one line is excused this way. A partner standing elsewhere falls through to the
    // usual checks.
    if (lastMover_ != nullptr && pairPartner_ == pawn && standing == to) {
        pairPartner_ = nullptr;  // the partner walked with the pawn of the line before
        return;
    }
    Expect(standing == from, Describe("", index, seat) + " stands at " + std::to_string(standing) +
                                 ", not at " + std::to_string(from));
    // `fault_ ||` keeps CanMove from being asked about a pawn that is not where the line says.
    Expect(fault_ || pawn->CanMove(roll_),
           "the rules do not let" + Describe("", index, seat) + " move by " + std::to_string(roll_));
    if (fault_) {
        return;
    }
    // Read before the walk, because the move may form a new pair whose other pawn did not walk. A
    // partner number outside the pawns gives null.
    pairPartner_ = Pawn(seat, Match().Pawn(seat, index).partner);
    board.controller->steps = roll_;
    pawn->MakeMovePC();
    lastMover_ = pawn;
    // The match state has the new position as soon as MakeMovePC returns, while the walk on the
    // screen may go on, which is what Walking waits for.
    const int walked = Match().Pawn(seat, index).position;
    Expect(walked == to, Describe("", index, seat) + " walks to " + std::to_string(walked) + ", not to " +
                             std::to_string(to));
    if (instant) {
        board.controller->ShowPosition(Match());  // no walk: the board shows where the move ends
    }
}

// Keeps only the first failure, the one that explains those after it. Callers must test fault_
// before relying on what they checked.
void ReplayDirector::Expect(bool holds, const std::string& reason) {
    if (!holds && !fault_) {
        fault_ = ReplayFault{lineNumber_, reason};
    }
}

// ---------------------------------------------------------------- controls

void ReplayDirector::SetSpeed(int speed) {
    // 0 becomes 1 and 8 becomes 4. The pawn times are computed from the constants and not from
    // their present values, so repeated changes do not add up.
    speed_ = std::clamp(speed, 1, 4);
    for (const auto& seat : GameManager::Instance().playerObjects) {
        for (const auto& object : seat->pawns) {
            auto* pawn = object->GetComponent<LudoPawnController>();
            pawn->singlePathSpeed = kStepSeconds / static_cast<float>(speed_);
            pawn->MoveToStartPositionSpeed = kEnterSeconds / static_cast<float>(speed_);
        }
    }
}

void ReplayDirector::NextTurn() {
    // On the last turn this asks for the current one again: at turn 7 of 7 the match is replayed
    // to the start of turn 7. With no turns it only pauses.
    GoToTurn(std::min(turn_ + 1, turnCount()));
}

void ReplayDirector::PreviousTurn() {
    GoToTurn(std::max(turn_ - 1, 1));
}

// Stops at the start of turn `turn`: played on from here, or again from the start when it lies behind.
void ReplayDirector::GoToTurn(int turn) {
    paused_ = true;
    if (turn < 1 || turn > turnCount()) {
        return;
    }
    // Equal counts as behind, since lines of the current turn may have been played already.
    if (turn <= turn_) {
        Reset();
    }
    const std::size_t target = turnLines_[static_cast<std::size_t>(turn - 1)];
    // `<=` applies the turn line itself. With turn lines at 0, 3 and 7, turn 2 plays up to index 3
    // and leaves next_ at 4 and turn_ at 2.
    while (!fault_ && next_ <= target) {
        Step(true);
    }
}

// ---------------------------------------------------------------- helpers

const rules::MatchState& ReplayDirector::Match() const {
    return board.controller->Match();
}

bool ReplayDirector::Walking() const {
    // Looks at every pawn, not just the last mover, because a partner may be walking as well.
    for (const auto& seat : GameManager::Instance().playerObjects) {
        for (const auto& object : seat->pawns) {
            if (object->GetComponent<LudoPawnController>()->walking()) {
                return true;
            }
        }
    }
    return false;
}

nlohmann::json ReplayDirector::Positions() const {
    nlohmann::json seats = nlohmann::json::array();
    for (int seat = 0; seat < Match().seatCount; ++seat) {
        nlohmann::json pawns = nlohmann::json::array();
        // Taken from the match state and not from the screen, so a pawn still walking is listed
        // where its move ends.
        for (const rules::PawnState& pawn : Match().Seat(seat).pawns) {
            pawns.push_back(pawn.position);
        }
        seats.push_back(pawns);
    }
    return {{"positions", seats}};
}

void ReplayDirector::ShowFault(const ReplayFault& fault) {
    ShowStatus("Line " + std::to_string(fault.line) + ": " + fault.reason);
}

void ReplayDirector::ShowStatus(const std::string& text) {
    if (auto* label = status ? status->GetComponent<Text>() : nullptr) {
        label->text = text;
    }
}

double ReplayDirector::SecondsOf(const nlohmann::json& event) const {
    const std::string ev = event.value("ev", "");
    // Other kinds take no time: they confirm or announce what the line before has done.
    return ev == "turn" ? kTurnSeconds : ev == "roll" ? kRollSeconds : ev == "move" ? kMoveSeconds : 0.0;
}

LudoPawnController* ReplayDirector::Pawn(int seat, int pawn) const {
    const auto& seats = GameManager::Instance().playerObjects;
    // The numbers may come straight from a trace, so they are checked here. Callers test for null
    // before asking Match() about the same pawn.
    if (seat < 0 || seat >= SeatCount() || pawn < 0 || pawn >= BoardLayout::kPawnsPerPlace) {
        return nullptr;
    }
    return seats[static_cast<std::size_t>(seat)]
        ->pawns[static_cast<std::size_t>(pawn)]
        ->GetComponent<LudoPawnController>();
}

int ReplayDirector::SeatCount() const {
    // Signed, so that a negative seat from a trace compares as negative.
    return static_cast<int>(GameManager::Instance().playerObjects.size());
}

}  // namespace tiravel
