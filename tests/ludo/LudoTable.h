#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/GameTypes.h"
#include "ludo/BoardLayout.h"
#include "ludo/IMatchFlow.h"
#include "ludo/LudoBoardBuilder.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/services/EventSubscription.h"

namespace tiravel {
class GameDiceController;
class LudoPathObjectController;
class LudoPawnController;
}  // namespace tiravel

namespace tiravel::testing {

// The tables of the rules' tests count positions on the track of N squares; a pawn in its yard stands at
// kYard.
constexpr int N = BoardLayout::kPathLength;
constexpr int kYard = -1;

// A small match flow for the rules' tests: turns go round the seats in seat order, computer seats are
// started, the local human's rolls, moves, turn end and finish are sent to the room, the other clients'
// rolls, moves and removals are handed to the board as they come, and the calls the rules make are
// counted. It stands in for the match screen, which is not part of the rules.
class ScriptedMatchFlow : public Behaviour, public IMatchFlow {
  public:
    std::string myId;
    int myIndex = 0;
    int currentPlayerIndex = 0;
    // When false, SendFinishTurn only counts (a test looks at one turn).
    bool passTurns = true;
    int pauses = 0;
    int restarts = 0;
    int finishTurnCalls = 0;
    std::vector<int> finishedSeats;
    // At every turn start: the seat and every pawn's position, seat by seat.
    std::vector<std::string> turnLog;

    int GetCurrentPlayerIndex() const override { return currentPlayerIndex; }
    void PauseTimers() override { ++pauses; }
    void restartTimer() override { ++restarts; }
    void SendFinishTurn() override;
    void FinishedGame() override;
    bool PlayLocalRoll(int value) override;
    bool PlayLocalMove(int pawn, int steps) override;

    void SetTurn();
    bool IsFinished(int seat) const;

  protected:
    void Awake() override;

  private:
    void MoveOn(int from);
    int SeatsPlaying() const;
    void OnEvent(std::uint8_t code, const EventContent& content, int sender);
    // The human seat of the room member with that actor number, or -1.
    int SeatOfSender(int sender) const;
    void Send(std::uint8_t code, const EventContent& content);

    EventSubscription events_;
};

struct TableOptions {
    // Seat ids; computer seats contain "_BOT". The seats are sorted by id, as every client does.
    std::vector<std::string> ids{"A", "B_BOT"};
    std::string me = "A";
    MyGameMode mode = MyGameMode::Classic;
    // The computer players' sequence in its text form; empty draws a fresh one.
    std::string sequence;
    std::uint64_t seed = 1;

    static TableOptions Of(std::vector<std::string> ids, std::string me,
                           MyGameMode mode = MyGameMode::Classic, std::string sequence = "") {
        TableOptions options;
        options.ids = std::move(ids);
        options.me = std::move(me);
        options.mode = mode;
        options.sequence = std::move(sequence);
        return options;
    }
};

// One device with the real board: engine, board, seats and the scripted match flow. Pawns can be put at
// path positions directly to set up a position.
class LudoTable {
  public:
    explicit LudoTable(const TableOptions& options, IRealtimeClient* realtime = nullptr);
    ~LudoTable();

    Engine engine;
    HeadlessDriver driver{engine};
    LudoBoard board;
    ScriptedMatchFlow* flow = nullptr;

    LudoPawnController& Pawn(int seat, int pawn) const;
    GameDiceController& Dice(int seat) const;
    LudoPathObjectController& SquareOf(int seat, int position) const;
    int SeatOf(const std::string& id) const;
    // The position of a board square on the seat's path.
    int PositionOf(int seat, int squareId) const;

    // Puts a pawn on the path, as if it had walked there: the match state has it there and the board
    // shows it.
    void Put(int seat, int pawn, int position) const;
    // Two pawns of one seat standing together as a pair; `second` arrived last.
    void PutPair(int seat, int first, int second, int position) const;
    // The seat has captured (or not): the home lock lets it in.
    void LetEnterHome(int seat, bool open) const;
    // The computer players' sequence stands at entry `counter`.
    void SetComputerCounter(int counter) const;
    // The current seat and the turn's state, without starting anything.
    void GiveTurnTo(int seat) const;
    // The local human rolls `value` (through a chosen super-dice value) and the roll is shown.
    void RollAsLocalHuman(int value);
    // Presses whatever the local human may press: the dice, else the first highlighted pawn.
    void AutoPlayLocalHuman() const;
    // Every pawn position, seat by seat.
    std::string Positions() const;

  private:
    void SeatPlayers(const TableOptions& options);
};

}  // namespace tiravel::testing
