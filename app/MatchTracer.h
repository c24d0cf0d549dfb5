#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace tiravel {

class Engine;
class GameDiceController;
class GameGUIController;
class LudoPawnController;

// Counts of one match, and its finishing order.
struct MatchTally {
    int turns = 0;
    int rolls = 0;
    int moves = 0;
    int captures = 0;
    std::vector<int> places;
    // No pawn could move any more: the match ended without placing the seats still playing.
    bool stalemate = false;
    // Turns at which another client's board digest differed from this one's.
    int desyncs = 0;
    // Game time from the start to the end.
    double seconds = 0;
};

// Follows a match on the board scene and writes what happened as one JSON object per line: the board, the
// start, every turn, roll, pawn move, capture, pair link and finish, and the end; for a refereed match also
// its dice commitment, each roll's stream index and the seed and nonces the result revealed. The match flow,
// the dice and the pawns tell it each of those the moment the rules make it, so every client writes them in
// the same order however its events bunch up in its frames; the end is seen after the step that showed it.
class MatchTracer {
  public:
    // `trace` may be null: then it only counts.
    explicit MatchTracer(std::ostream* trace) : trace_(trace) {}
    ~MatchTracer();
    MatchTracer(const MatchTracer&) = delete;
    MatchTracer& operator=(const MatchTracer&) = delete;

    // How long the end of a refereed match waits for the server's result, whose seed its trace records.
    static constexpr double kResultWaitSeconds = 10;

    // Call after every step; returns true once the match has ended (the results are shown, and for a
    // refereed match its result is in or was waited for).
    bool Observe(Engine& engine);
    const MatchTally& tally() const { return tally_; }
    // The seats' ids in seat order, once the match has started.
    const std::vector<std::string>& seatIds() const { return seatIds_; }

  private:
    struct PawnState {
        int seat = 0;
        int pawn = 0;
        int position = -1;
        Handle<LudoPawnController> controller;
    };

    void Begin(GameGUIController& flow);
    void WriteBoard(const GameGUIController& flow);
    void FollowFlow(GameGUIController& flow);
    void TurnBegan(int seat);
    void PlaceTaken(int seat, int place);
    void FollowRolls(const GameGUIController& flow);
    void RollStarted(int seat, int value);
    void FollowPawns();
    void PawnMoved(std::size_t pawn, int to);
    // A pair link is made or cleared: on arrival, on a protected square, on a capture.
    void PairChanged(std::size_t pawn, int partner);
    void WritePawnChange(PawnState& state, int to);
    void ObservePawns();
    void ObserveDesyncs(const GameGUIController& flow);
    // A refereed match's result has come, or the wait for it is over.
    bool ResultSettled(const GameGUIController& flow, Engine& engine);
    void WriteDiceStart(const GameGUIController& flow);
    void WriteReveal(const GameGUIController& flow);
    void End(bool stalemate);
    // Stops listening to the match: nothing is written after its end.
    void Detach();
    void Write(const nlohmann::ordered_json& line);

    std::ostream* trace_;
    Handle<GameGUIController> flow_;
    // The flow the tracer listens to: another one is a board rebuilt from the match's record.
    Handle<GameGUIController> followed_;
    bool started_ = false;
    bool ended_ = false;
    // The seat of the latest move, which any capture is credited to.
    int movingSeat_ = -1;
    std::vector<Handle<GameDiceController>> dice_;
    std::vector<PawnState> pawns_;
    std::size_t desyncsSeen_ = 0;
    std::vector<std::string> seatIds_;
    std::int64_t startMicros_ = 0;
    std::int64_t finishSeenMicros_ = -1;
    MatchTally tally_;
};

}  // namespace tiravel
