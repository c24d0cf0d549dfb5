#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "rules/DiceProof.h"
#include "rules/Rules.h"
#include "server/realtime/MatchDice.h"

namespace tiravel::server {

// The referee of one online match, from its first turn to its result: it draws every roll, checks every
// move with the rules, holds every seat's clock and plays the computer seats, so that no client decides
// anything but its own choices. It has no network: each operation returns what the room must send
// (docs/protocol.md, "The refereed match").
class MatchReferee {
  public:
    using Time = std::chrono::steady_clock::time_point;
    using Milliseconds = std::chrono::milliseconds;
    // Fills its bytes from a random source: the CSPRNG in the server, a fixed pattern in tests.
    using RandomFill = std::function<void(std::span<std::uint8_t>)>;

    // The actor number the server's own announcements are stamped with: no member has it.
    static constexpr int kServerActor = 0;
    static constexpr Milliseconds kTurnTime{20000};
    // What a client's clock runs behind the server's: the event that gave the turn and the client's own
    // turn end each cross a slow mobile link (about a second each way), and the client's clock stands still
    // while its dice rolls (under a second). A client that keeps its own time is never cut short.
    static constexpr Milliseconds kLatencyAllowance{3000};
    // A computer seat whose roll moves nothing, or whose move ends its turn, hands the turn on after this.
    static constexpr Milliseconds kComputerTurnEndPause{1000};
    static constexpr int kComputerDelayCount = 100;

    struct Seat {
        std::string name;  // the human's player id, or the computer seat's id
        bool computer = false;
        int actor = kServerActor;  // the human's actor number in the room
    };
    struct Setup {
        std::string matchId;
        rules::Mode mode = rules::Mode::Classic;
        std::vector<Seat> seats;  // in seat order, 2 to 4
        std::int64_t stake = 0;
        Milliseconds turnTime = kTurnTime;
    };

    // A room event to send to every member; `toSenderToo` when the sender's own client waits for it (a
    // roll it asked for) rather than having played it already.
    struct RoomEvent {
        int code = 0;
        std::string content;
        int sender = kServerActor;
        bool toSenderToo = false;
        bool operator==(const RoomEvent&) const = default;
    };
    // The places by the referee's own record, first place first; after a stalemate only the seats that
    // took a place, the others still playing without one.
    struct Result {
        std::vector<int> places;
        bool stalemate = false;
        bool operator==(const Result&) const = default;
    };
    struct SeedRevealed {
        rules::DiceSeed seed{};
        bool operator==(const SeedRevealed&) const = default;
    };
    using Announcement = std::variant<RoomEvent, Result, SeedRevealed>;

    enum class Refusal {
        NotASeat,        // the sender holds no human seat of the match
        MatchOver,       // the result is out: nothing more is taken
        NotYourTurn,     // another seat's turn
        RollNotDue,      // the seat has rolled and must move or end its turn
        MoveNotDue,      // no roll waits for a move
        NotYourPawn,     // a move for another seat
        WrongSteps,      // steps other than the roll
        MoveNotAllowed,  // the rules do not let that pawn move with the roll
        WrongTurn,       // a turn end or digest for a turn other than the one it names
        BadValue,        // a super dice outside 1..6
        NonceRefused,    // see MatchDice::NonceRefusal
        BoardDiffers,    // the sender's board is not the referee's: it must resynchronise
    };
    struct Refused {
        Refusal reason = Refusal::NotASeat;
        std::string detail;
    };
    // What the room sends: the announcements to the members, and a refusal to the sender alone. A refused
    // request can still come with announcements: what fell due on the clock before it was judged.
    struct Answer {
        std::vector<Announcement> announcements;
        std::optional<Refused> refused;
    };

    // Draws the first seat and the computer seats' delays from `random`, and the dice's seed. Throws
    // std::invalid_argument for a setup that is no match (seats, names, actors).
    explicit MatchReferee(Setup setup, RandomFill random);
    // The referee of a match under way, rebuilt by a restarted server: `random` gives again the bytes the
    // first one drew, and the dice keep the seed it drew (see MatchReplay).
    MatchReferee(Setup setup, RandomFill random, const rules::DiceSeed& seed);
    MatchReferee(const MatchReferee&) = delete;
    MatchReferee& operator=(const MatchReferee&) = delete;

    // ---- what the room publishes before the first turn
    int FirstSeat() const { return firstSeat_; }
    // The computer seats' delays in seconds, "2.137,2.402,...": the dice are drawn as they are rolled.
    std::string DelaysText() const;
    const rules::Sha256Digest& Commitment() const { return dice_->Commitment(); }
    // Never sent before the result: for the match's record, which keeps it apart from what anyone reads.
    const rules::DiceSeed& SecretSeed() const { return dice_->SecretSeed(); }

    // The first turn begins (a computer's first roll waits its delay).
    Answer Start(Time now);

    // ---- a member's requests, by the actor number the room stamps. Those that act on the turn first play
    // what fell due by `now` (Advance), so a request that comes after its deadline finds its turn over.
    Answer TakeNonce(int actor, std::span<const std::uint8_t> nonce);
    Answer RequestRoll(int actor, Time now);
    // A super dice: the player's own value, which takes no roll of the dice.
    Answer RollSuperDice(int actor, int value, Time now);
    Answer Move(int actor, int seat, int pawn, int steps, Time now);
    // The seat's client ends the turn it names (its move is shown, or its own clock ran out).
    Answer EndTurn(int actor, int turn, Time now);
    // The board digest a client computed when turn `turn` began.
    Answer CheckDigest(int actor, int turn, int seat, int digest);

    // The seat's player left the room: its pawns go back to the yard, it takes no place, and a turn it held
    // passes on. When a single seat is left playing, that seat takes the next place and the match ends.
    Answer Leave(int actor, Time now);

    // Plays every computer step and ends every turn whose deadline is at or before `now`.
    Answer Advance(Time now);
    // The step owed at `from` is owed again as if it had begun at `to`: a rebuilt referee's clocks
    // restart when the match resumes.
    void RestartClocks(Time from, Time to);

    // ---- the referee's record
    const rules::MatchState& Board() const { return board_; }
    int TurnNumber() const { return turn_; }
    // Whether the actor's seat may roll now (its turn, its roll not out, the match on).
    bool RollDue(int actor) const;
    // When Advance next has something to do; nothing once the match is over.
    std::optional<Time> NextDue() const;
    const std::optional<Result>& Outcome() const { return result_; }
    // The dice announced so far, with the seed once it is revealed.
    const rules::DiceEvidence& Evidence() const { return evidence_; }
    // The place of every super dice among the rolls announced, counted from 1: the rolls a client must
    // not read from the seed, since a super dice looks like any roll on the wire.
    const std::vector<std::uint32_t>& SuperDiceOrdinals() const { return superDiceOrdinals_; }
    const Setup& Match() const { return setup_; }

  private:
    MatchReferee(Setup checked, const RandomFill& random, const std::optional<rules::DiceSeed>& seed);

    enum class Phase { AwaitRoll, AwaitMove, AwaitTurnEnd, Over };

    std::optional<int> HumanSeatOf(int actor) const;
    std::optional<Refused> CheckActor(int actor, std::optional<int>& seat) const;
    std::optional<Refused> CheckTurn(int actor, std::optional<int>& seat) const;
    // Advance to `now`, then `request` unless a refusal; the announcements of both in order.
    template <class Request>
    Answer OnTurn(int actor, Time now, Request&& request);
    void Rolled(int seat, int value, Time at, Answer& answer);
    void Moved(int seat, int pawn, Time at, Answer& answer);
    void BeginTurn(Time at, Answer& answer);
    void EndCurrentTurn(Time at, Answer& answer);
    void Finish(bool stalemate, Answer& answer);
    void AnnounceFinishes(const rules::MoveResult& move, Answer& answer) const;
    void PlayComputerStep(Time at, Answer& answer);
    Milliseconds NextComputerDelay();
    int ActorOf(int seat) const;
    bool IsComputer(int seat) const;

    Setup setup_;
    std::unique_ptr<MatchDice> dice_;
    int firstSeat_ = 0;
    std::vector<Milliseconds> computerDelays_;
    int computerCounter_ = 0;
    rules::MatchState board_;
    rules::DiceEvidence evidence_;
    std::vector<std::uint32_t> superDiceOrdinals_;
    Phase phase_ = Phase::AwaitRoll;
    int roll_ = 0;
    int turn_ = 0;
    // The board's digest and the seat at the beginning of every turn, by turn number - 1: clients send
    // theirs when their own turn begins, which may be after the referee moved on.
    std::vector<std::pair<int, int>> turnStarts_;
    bool started_ = false;
    // Human seats: the deadline of the step they owe. Computer seats: when their next step is played.
    Time due_{};
    // A computer seat's chosen pawn, moved when its thinking delay has passed.
    int computerPawn_ = rules::kNoPawn;
    std::optional<Result> result_;
};

}  // namespace tiravel::server
