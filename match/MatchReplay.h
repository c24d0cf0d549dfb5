#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ludo/IMatchFlow.h"
#include "ludo/LudoBoardBuilder.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "rules/MatchState.h"

namespace tiravel {

class LudoPawnController;

// Where a replay stopped because the trace cannot be played: its line in the file and why.
struct ReplayFault {
    int line = 0;
    std::string reason;
};

// One match of a trace file (docs/match-trace.md): its board and start lines and the lines after them,
// each with its line number in the file.
struct ReplayScript {
    struct Line {
        int number = 0;
        nlohmann::json event;
    };
    nlohmann::json board;
    nlohmann::json start;
    std::vector<Line> lines;
    // The file's last line: a trace that stops before the match's end is reported after it.
    int lastLine = 0;

    // Match `match` (1 = the first) of the trace text; a fault when it cannot be read.
    static ReplayScript Read(const std::string& text, int match, std::optional<ReplayFault>& fault);
    // The same, from a file.
    static ReplayScript ReadFile(const std::string& path, int match, std::optional<ReplayFault>& fault);
};

// The dice of a refereed match's trace (its "dice", "roll" and "reveal" lines) checked against the seed its
// result revealed: nothing when they check or the trace is of an unrefereed match, else the line of the
// roll at fault (or of what is missing) and why.
std::optional<ReplayFault> CheckRefereedDice(const ReplayScript& script);

// Plays a recorded match on the real board: the recorded rolls and moves are applied as the replay of
// another client's, through the same rules (which pawn may move, the walk, captures, pairs), and every
// capture and pair the trace recorded is checked against what the rules did. It can run, pause, step to
// the next or back to the previous turn (played again from the start), at 1x, 2x or 4x; or play the whole
// match at once (headless). It stands in for the match flow the rules call back.
class ReplayDirector : public Behaviour, public IMatchFlow {
  public:
    LudoBoard board;
    // Shows the turn and what happened last; may be absent.
    Handle<GameObject> status;

    // Seats the match's players on the board; false (with the fault) when the start cannot be played.
    bool Load(ReplayScript script);
    // Applies every line at once; false when a line was refused (see fault()).
    bool PlayToEnd();

    void Pause(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    void SetSpeed(int speed);
    int speed() const { return speed_; }
    void NextTurn();
    void PreviousTurn();
    // Turn 1 is the first; 0 before it.
    int turn() const { return turn_; }
    int turnCount() const { return static_cast<int>(turnLines_.size()); }
    bool finished() const { return next_ >= script_.lines.size(); }
    const std::optional<ReplayFault>& fault() const { return fault_; }
    // Shows where and why the replay stopped.
    void ShowFault(const ReplayFault& fault);
    // Every pawn's path position, seat by seat: {"positions":[[...],...]}.
    nlohmann::json Positions() const;

    // IMatchFlow: the recorded match needs nothing of a match flow but whose turn it is.
    int GetCurrentPlayerIndex() const override { return current_; }
    void PauseTimers() override {}
    void restartTimer() override {}
    void SendFinishTurn() override {}
    void FinishedGame() override {}

  protected:
    void Update() override;

  private:
    // Applies the next line; false when it was refused.
    bool Step(bool instant);
    void Apply(const ReplayScript::Line& line, bool instant);
    void ApplyMove(const nlohmann::json& event, bool instant);
    void Expect(bool holds, const std::string& reason);
    void GoToTurn(int turn);
    void Reset();
    // The match as the board's rules keep it.
    const rules::MatchState& Match() const;
    // A walk is still on the screen: the next line waits for it.
    bool Walking() const;
    void ShowStatus(const std::string& text);
    double SecondsOf(const nlohmann::json& event) const;
    LudoPawnController* Pawn(int seat, int pawn) const;
    int SeatCount() const;

    ReplayScript script_;
    std::vector<std::size_t> turnLines_;
    std::size_t next_ = 0;
    int current_ = 0;
    int turn_ = 0;
    int roll_ = 0;
    int lineNumber_ = 0;
    LudoPawnController* lastMover_ = nullptr;
    // The partner of the pawn that moved last, which walked with it and has a line of its own.
    LudoPawnController* pairPartner_ = nullptr;
    bool paused_ = false;
    int speed_ = 1;
    double wait_ = 0;
    std::optional<ReplayFault> fault_;
};

}  // namespace tiravel
