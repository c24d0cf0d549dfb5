/*
 * Decides what happens in one match: it checks requests against the board, the phase and the
 * clock, plays the computer seats and returns what the room has to be told. Within a turn, Rolled,
 * Moved and BeginTurn set the phase and the time the next step is due. Requests that need the turn
 * pass through OnTurn, which first lets Advance play the steps already due. No clock is read here:
 * time comes in as an argument, so the caller has to call Advance when NextDue arrives. Finish
 * closes the match, fixes the result and reveals the dice seed.
 */
#include "server/realtime/MatchReferee.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <utility>

namespace tiravel::server {
namespace {

// The contents differ by code: a roll is "value;seat", a move "pawn;seat;steps", a turn's end
// "turn;seat", and a finish carries the seat's name alone.
constexpr int kRollEvent = 50;
constexpr int kMoveEvent = 51;
constexpr int kTurnEndEvent = 172;
constexpr int kFinishedEvent = 178;
constexpr int kMinSeats = 2;

using Milliseconds = MatchReferee::Milliseconds;

// A uniform draw from 0 to bound - 1 (bound 1..256) from single bytes: the bytes of the incomplete last
// run of `bound` values are drawn again, so no value is favoured.
int UniformBelow(const MatchReferee::RandomFill& random, int bound) {
    // For a bound of 3 the limit is 255: byte 255 is drawn again, and 0 to 254 give each value 85
    // times. For 2 or 4 the limit is 256 and the first byte is always taken.
    const int limit = 256 - 256 % bound;
    std::uint8_t byte = 0;
    do {
        random({&byte, 1});
    } while (byte >= limit);
    return byte % bound;
}

// A computer seat waits between a tenth of the turn (at least 1.5 s) and an eighth of it, to the millisecond.
std::vector<Milliseconds> DrawComputerDelays(const MatchReferee::RandomFill& random, Milliseconds turnTime) {
    // A turn of 20 s gives a range of 2000 to 2500 ms.
    const double low = std::max(static_cast<double>(turnTime.count()) / 10.0, 1500.0);
    const double high = static_cast<double>(turnTime.count()) * 0.125;
    std::vector<Milliseconds> delays;
    delays.reserve(MatchReferee::kComputerDelayCount);
    for (int i = 0; i < MatchReferee::kComputerDelayCount; ++i) {
        std::array<std::uint8_t, 4> bytes{};
        random(bytes);
        // Each byte is widened before its shift, so the top one cannot run into the sign bit of an
        // int.
        const std::uint32_t draw = static_cast<std::uint32_t>(bytes[0]) << 24 |
                                   static_cast<std::uint32_t>(bytes[1]) << 16 |
                                   static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
        // Divided by 2 to the 32nd, the draw becomes a share from 0 to just below 1.
        const double share = static_cast<double>(draw) / 4294967296.0;
        // The cast cuts off the fraction, so adding 0.5 rounds to the nearest millisecond: a share
        // of 0.5 of 2000 to 2500 gives 2250.5, stored as 2250.
        delays.emplace_back(static_cast<std::int64_t>(low + (high - low) * share + 0.5));
    }
    return delays;
}

// A seat's number is its index in the setup, and the dice know the seats by the same numbers.
std::set<int> HumanSeats(const std::vector<MatchReferee::Seat>& seats) {
    std::set<int> humans;
    for (std::size_t seat = 0; seat < seats.size(); ++seat) {
        if (!seats[seat].computer) {
            humans.insert(static_cast<int>(seat));
        }
    }
    return humans;
}

// Hands the setup on unchanged or throws std::invalid_argument. The public constructors run it
// before the shared one, whose draws and board rely on the number of seats and the turn time.
MatchReferee::Setup Checked(MatchReferee::Setup setup) {
    if (setup.seats.size() < kMinSeats || setup.seats.size() > rules::kMaxSeats) {
        throw std::invalid_argument("a match has 2 to 4 seats");
    }
    std::set<int> actors;
    for (const MatchReferee::Seat& seat : setup.seats) {
        if (seat.name.empty()) {
            throw std::invalid_argument("every seat has a name");
        }
        // Only human seats are compared, since requests are matched to seats by actor number. A
        // second seat with the same number fails the insert.
        if (!seat.computer &&
            (seat.actor == MatchReferee::kServerActor || !actors.insert(seat.actor).second)) {
            throw std::invalid_argument("every human seat has an actor number of its own");
        }
    }
    if (setup.turnTime <= Milliseconds::zero()) {
        throw std::invalid_argument("a turn lasts some time");
    }
    return setup;
}

// Two seats face each other across the board; more sit place by place.
rules::MatchState NewBoard(rules::Mode mode, const std::vector<MatchReferee::Seat>& seats, int firstSeat) {
    // Two seats take places 0 and 2; three take 0, 1 and 2.
    static constexpr std::array<int, rules::kMaxSeats> kFacing{0, 2, 1, 3};
    static constexpr std::array<int, rules::kMaxSeats> kAround{0, 1, 2, 3};
    const auto count = seats.size();
    std::array<bool, rules::kMaxSeats> computers{};
    for (std::size_t seat = 0; seat < count; ++seat) {
        computers[seat] = seats[seat].computer;
    }
    const auto& places = count == 2 ? kFacing : kAround;
    // The arrays always have kMaxSeats entries, so the spans are cut to the seats in play.
    return rules::NewMatch({mode,
                            std::span<const int>(places.data(), count),
                            std::span<const bool>(computers.data(), count),
                            firstSeat,
                            {},
                            {}});
}

// Writes the form TurnEventFields reads back: {3, 0} becomes "3;0". Each field adds at least one
// character, so only the first finds the text empty and goes without a separator.
std::string Joined(std::initializer_list<int> fields) {
    std::string text;
    for (const int field : fields) {
        text += (text.empty() ? "" : ";") + std::to_string(field);
    }
    return text;
}

std::string NonceRefusalText(MatchDice::NonceRefusal refusal) {
    switch (refusal) {
        case MatchDice::NonceRefusal::NotAHumanSeat:
            return "not a human seat";
        case MatchDice::NonceRefusal::AlreadyGiven:
            return "the seat gave its nonce";
        case MatchDice::NonceRefusal::BadSize:
            return "a nonce has 1 to 64 bytes";
        case MatchDice::NonceRefusal::TooLate:
            return "the first roll came before it";
    }
    // Reached only by a value outside the enumerators, each of which returns above.
    return {};
}

MatchReferee::Answer Refuse(MatchReferee::Refusal reason, std::string detail) {
    return {{}, MatchReferee::Refused{reason, std::move(detail)}};
}

}  // namespace

// Lets the dice draw a new seed. The shared constructor reads `setup_` for the dice and
// `firstSeat_` for the board, so the class has to declare those members before the ones built from
// them.
MatchReferee::MatchReferee(Setup setup, RandomFill random)
    : MatchReferee(Checked(std::move(setup)), random, std::nullopt) {}

// Fixes the dice seed only: the first seat and the computer delays still come from `random`, which
// has to give the same bytes again to rebuild the same match.
MatchReferee::MatchReferee(Setup setup, RandomFill random, const rules::DiceSeed& seed)
    : MatchReferee(Checked(std::move(setup)), random, std::optional<rules::DiceSeed>(seed)) {}

// The setup is checked before the dice are made: they refuse a match id they cannot take.
MatchReferee::MatchReferee(Setup checked, const RandomFill& random,
                           const std::optional<rules::DiceSeed>& seed)
    : setup_(std::move(checked)),
      dice_(seed ? std::make_unique<MatchDice>(setup_.matchId, HumanSeats(setup_.seats), *seed)
                 : std::make_unique<MatchDice>(setup_.matchId, HumanSeats(setup_.seats))),
      firstSeat_(UniformBelow(random, static_cast<int>(setup_.seats.size()))),
      computerDelays_(DrawComputerDelays(random, setup_.turnTime)),
      board_(NewBoard(setup_.mode, setup_.seats, firstSeat_)) {
    // The evidence starts with the id and the commitment. Nonces and rolls are added as they come,
    // and the seed goes in only when Finish reveals it.
    evidence_.matchId = dice_->MatchId();
    evidence_.commitment = dice_->Commitment();
}

// Seconds with exactly three decimals, joined by commas: 2250 ms gives "2.250" and 1005 ms gives
// "1.005". Whole numbers are used throughout, and the zeros in front of the remainder keep 5 ms
// from reading as ".5".
std::string MatchReferee::DelaysText() const {
    std::string text;
    for (const Milliseconds delay : computerDelays_) {
        const std::string thousandths = std::to_string(delay.count() % 1000);
        text += (text.empty() ? "" : ",") + std::to_string(delay.count() / 1000) + "." +
                std::string(3 - thousandths.size(), '0') + thousandths;
    }
    return text;
}

// A second call answers with nothing and leaves the running turn alone.
MatchReferee::Answer MatchReferee::Start(Time now) {
    Answer answer;
    if (!started_) {
        started_ = true;
        BeginTurn(now, answer);
    }
    return answer;
}

// ---- requests

std::optional<int> MatchReferee::HumanSeatOf(int actor) const {
    for (std::size_t seat = 0; seat < setup_.seats.size(); ++seat) {
        // Computer seats are passed over because their actor numbers are not checked for being
        // unique, and one might equal a human's.
        if (!setup_.seats[seat].computer && setup_.seats[seat].actor == actor) {
            return static_cast<int>(seat);
        }
    }
    return std::nullopt;
}

// When nothing is returned, `seat` holds a value that the caller may dereference. A stranger hears
// NotASeat even after the match has ended, because the seat is looked up first.
std::optional<MatchReferee::Refused> MatchReferee::CheckActor(int actor, std::optional<int>& seat) const {
    seat = HumanSeatOf(actor);
    if (!seat) {
        return Refused{Refusal::NotASeat, "actor " + std::to_string(actor) + " holds no seat"};
    }
    if (phase_ == Phase::Over) {
        return Refused{Refusal::MatchOver, "the match is over"};
    }
    return std::nullopt;
}

std::optional<MatchReferee::Refused> MatchReferee::CheckTurn(int actor, std::optional<int>& seat) const {
    if (auto refused = CheckActor(actor, seat)) {
        return refused;
    }
    // Before Start nobody has the turn, not even the seat the board names as current.
    if (!started_ || *seat != board_.current) {
        return Refused{Refusal::NotYourTurn,
                       "seat " + std::to_string(board_.current) + " plays turn " + std::to_string(turn_)};
    }
    return std::nullopt;
}

// Nonces may come before Start and out of turn, so only the actor is checked here; the dice decide
// whether it is too late.
MatchReferee::Answer MatchReferee::TakeNonce(int actor, std::span<const std::uint8_t> nonce) {
    std::optional<int> seat;
    if (auto refused = CheckActor(actor, seat)) {
        return {{}, refused};
    }
    if (const auto refusal = dice_->TakeNonce(*seat, nonce)) {
        return Refuse(Refusal::NonceRefused, NonceRefusalText(*refusal));
    }
    // Copied whole, because the new nonce may belong between earlier ones.
    evidence_.nonces = dice_->Nonces();
    return {};
}

// Advance runs before the turn is checked, so a request that arrives after its deadline meets the
// state that deadline has led to. A refused answer may therefore still carry announcements from
// the catching up, and the caller has to send them. `request` adds its own to the same answer and
// returns the refusal, if there is one.
template <class Request>
MatchReferee::Answer MatchReferee::OnTurn(int actor, Time now, Request&& request) {
    Answer answer = Advance(now);
    std::optional<int> seat;
    if (auto refused = CheckTurn(actor, seat)) {
        answer.refused = refused;
        return answer;
    }
    answer.refused = request(*seat, answer);
    return answer;
}

MatchReferee::Answer MatchReferee::RequestRoll(int actor, Time now) {
    return OnTurn(actor, now, [&](int seat, Answer& answer) -> std::optional<Refused> {
        if (phase_ != Phase::AwaitRoll) {
            return Refused{Refusal::RollNotDue, "the roll of this turn is out"};
        }
        // The dice give nothing once the seed is revealed. Finish reveals it as it sets the phase
        // to Over, and CheckTurn has refused that phase by now, so the roll can be dereferenced.
        const std::optional<rules::DiceRoll> roll = dice_->NextRoll(rules::DiceStream::Human);
        evidence_.nonces = dice_->Nonces();
        evidence_.rolls.push_back(*roll);
        Rolled(seat, roll->value, now, answer);
        return std::nullopt;
    });
}

// The player names the value, so nothing is drawn from the dice and the evidence gets no roll.
// Only the place of this roll in the match is kept.
MatchReferee::Answer MatchReferee::RollSuperDice(int actor, int value, Time now) {
    return OnTurn(actor, now, [&](int seat, Answer& answer) -> std::optional<Refused> {
        if (phase_ != Phase::AwaitRoll) {
            return Refused{Refusal::RollNotDue, "the roll of this turn is out"};
        }
        if (value < 1 || value > rules::kDiceFaces) {
            return Refused{Refusal::BadValue, "a die shows 1 to 6"};
        }
        // Counts drawn and named rolls together, from 1: after four drawn and one named, the next
        // named roll is number 6.
        superDiceOrdinals_.push_back(
            static_cast<std::uint32_t>(evidence_.rolls.size() + superDiceOrdinals_.size() + 1));
        Rolled(seat, value, now, answer);
        return std::nullopt;
    });
}

MatchReferee::Answer MatchReferee::Move(int actor, int seat, int pawn, int steps, Time now) {
    return OnTurn(actor, now, [&](int own, Answer& answer) -> std::optional<Refused> {
        if (seat != own) {
            return Refused{Refusal::NotYourPawn, "seat " + std::to_string(own) + " moves only its own pawns"};
        }
        if (phase_ != Phase::AwaitMove) {
            return Refused{Refusal::MoveNotDue, "no roll waits for a move"};
        }
        // The client's steps only confirm that it saw the same roll; the move itself uses `roll_`.
        if (steps != roll_) {
            return Refused{Refusal::WrongSteps, "the roll is " + std::to_string(roll_)};
        }
        // The range is tested first, so CanMove is never asked about a pawn number the seat
        // doesn't have.
        if (pawn < 0 || pawn >= rules::kPawnsPerSeat || !rules::CanMove(board_, seat, pawn, roll_)) {
            return Refused{Refusal::MoveNotAllowed,
                           "pawn " + std::to_string(pawn) + " cannot move " + std::to_string(roll_)};
        }
        Moved(seat, pawn, now, answer);
        return std::nullopt;
    });
}

MatchReferee::Answer MatchReferee::EndTurn(int actor, int turn, Time now) {
    return OnTurn(actor, now, [&](int seat, Answer& answer) -> std::optional<Refused> {
        // Catches a request meant for an earlier turn: if that turn ran out and the same seat is
        // up again, the seat matches but the number doesn't.
        if (turn != turn_) {
            return Refused{Refusal::WrongTurn, "turn " + std::to_string(turn_) + " is under way"};
        }
        // The sender's client has moved the turn on already; the others learn it from its 172.
        answer.announcements.emplace_back(RoomEvent{kTurnEndEvent, Joined({turn_, seat}), actor, false});
        // The announcement above had to be built first, since BeginTurn raises `turn_`.
        rules::PassTurn(board_);
        BeginTurn(now, answer);
        return std::nullopt;
    });
}

// Compares a client's board with the one recorded at the start of a turn. It changes nothing and
// needs only a human seat, so it also answers for past turns and after the match is over, which
// CheckActor would refuse.
MatchReferee::Answer MatchReferee::CheckDigest(int actor, int turn, int seat, int digest) {
    if (!HumanSeatOf(actor)) {
        return Refuse(Refusal::NotASeat, "actor " + std::to_string(actor) + " holds no seat");
    }
    if (turn < 1 || turn > static_cast<int>(turnStarts_.size())) {
        return Refuse(Refusal::WrongTurn, "turn " + std::to_string(turn) + " has not begun");
    }
    // Turns count from 1 and entries from 0, so turn 1 is entry 0; the range check above keeps the
    // index inside the list.
    const auto [expectedSeat, expectedDigest] = turnStarts_[static_cast<std::size_t>(turn - 1)];
    if (seat != expectedSeat || digest != expectedDigest) {
        return Refuse(Refusal::BoardDiffers, "seat " + std::to_string(*HumanSeatOf(actor)) +
                                                 " differs at turn " + std::to_string(turn) + ": " +
                                                 Joined({seat, digest}) + ", the referee's " +
                                                 Joined({expectedSeat, expectedDigest}));
    }
    return {};
}

// Allowed out of turn, hence CheckActor and not CheckTurn. The steps already due are played first,
// and if they end the match the request is refused as too late. The departure itself adds no
// announcement, only what follows from it.
MatchReferee::Answer MatchReferee::Leave(int actor, Time now) {
    Answer answer = Advance(now);
    std::optional<int> seat;
    if (auto refused = CheckActor(actor, seat)) {
        answer.refused = refused;
        return answer;
    }
    if (!board_.Seat(*seat).playing) {
        return answer;  // a finished seat keeps its place
    }
    for (int pawn = 0; pawn < rules::kPawnsPerSeat; ++pawn) {
        rules::SendToYard(board_, *seat, pawn);
    }
    rules::Leave(board_, *seat);
    // With one seat left there is nobody to play against: when one of two leaves, the other is
    // placed and the match ends.
    if (rules::SeatsPlaying(board_) <= 1) {
        rules::PlaceLastSeat(board_);
        // A seat that leaves out of turn doesn't disturb the running turn or its deadline; only
        // its own turn is cut short.
        Finish(false, answer);
    } else if (started_ && *seat == board_.current) {
        EndCurrentTurn(now, answer);
    }
    return answer;
}

// Judges by the state the last call left and doesn't advance the clock, so RequestRoll may still
// refuse if a deadline has passed meanwhile.
bool MatchReferee::RollDue(int actor) const {
    const std::optional<int> seat = HumanSeatOf(actor);
    return seat && started_ && phase_ == Phase::AwaitRoll && *seat == board_.current;
}

// ---- the clock

void MatchReferee::RestartClocks(Time from, Time to) {
    // Moves the deadline by the length of the gap, so the time left stays the same: due at 12 s,
    // with a gap from 10 s to 30 s, it becomes 32 s and 2 s still remain.
    due_ += to - from;
}

// Steps move this time, so a timer set from an earlier answer has to be set again after a call
// that changed the match.
std::optional<MatchReferee::Time> MatchReferee::NextDue() const {
    if (!started_ || phase_ == Phase::Over) {
        return std::nullopt;
    }
    return due_;
}

MatchReferee::Answer MatchReferee::Advance(Time now) {
    Answer answer;
    // Each step happens at its own time, so a late call catches up as if it had come on time.
    while (started_ && phase_ != Phase::Over && due_ <= now) {
        // A step may make the next one due at the same instant, as when a computer's move takes no
        // thought; the loop then plays both in one call.
        if (IsComputer(board_.current)) {
            PlayComputerStep(due_, answer);
        } else {
            // No roll and no move in time: what the seat has not done is lost, and the turn passes on.
            EndCurrentTurn(due_, answer);
        }
    }
    return answer;
}

void MatchReferee::PlayComputerStep(Time at, Answer& answer) {
    const int seat = board_.current;
    switch (phase_) {
        case Phase::AwaitRoll: {
            // Computers draw from a stream of their own, so their rolls don't shift the numbering
            // of the human ones.
            const std::optional<rules::DiceRoll> roll = dice_->NextRoll(rules::DiceStream::Computer);
            evidence_.nonces = dice_->Nonces();
            evidence_.rolls.push_back(*roll);
            Rolled(seat, roll->value, at, answer);
            return;
        }
        case Phase::AwaitMove: {
            // The pawn was picked in Rolled, as soon as the roll was known.
            Moved(seat, computerPawn_, at, answer);
            return;
        }
        case Phase::AwaitTurnEnd:
            EndCurrentTurn(at, answer);
            return;
        case Phase::Over:
            return;
    }
}

// ---- the turn

void MatchReferee::Rolled(int seat, int value, Time at, Answer& answer) {
    answer.announcements.emplace_back(RoomEvent{kRollEvent, Joined({value, seat}), ActorOf(seat), true});
    roll_ = value;
    const rules::RollResult result = rules::Roll(board_, value);
    const bool computer = IsComputer(seat);
    // Without a choice there is no move to wait for. A human still gets the full time to end the
    // turn, while a computer passes on after a short pause.
    if (result.outcome != rules::RollOutcome::Choose) {
        phase_ = Phase::AwaitTurnEnd;
        due_ = at + (computer ? kComputerTurnEndPause : setup_.turnTime + kLatencyAllowance);
        return;
    }
    phase_ = Phase::AwaitMove;
    if (!computer) {
        due_ = at + setup_.turnTime + kLatencyAllowance;
        return;
    }
    const rules::ComputerChoice choice = rules::ChooseComputerMove(board_, result.movable, value);
    // Chosen now and kept until the move falls due, when PlayComputerStep plays it.
    computerPawn_ = choice.pawn;
    // A delay is used up only when the choice takes thought; an obvious move is due at once.
    due_ = at + (choice.thinks ? NextComputerDelay() : Milliseconds::zero());
}

void MatchReferee::Moved(int seat, int pawn, Time at, Answer& answer) {
    // Move has checked the pawn against the roll, or ChooseComputerMove has picked it.
    const rules::MoveResult move = rules::ApplyMove(board_, pawn, roll_);
    const bool computer = IsComputer(seat);
    // The mover's client has walked its pawn already; a computer's move is news to every client.
    answer.announcements.emplace_back(
        RoomEvent{kMoveEvent, Joined({pawn, seat, roll_}), ActorOf(seat), computer});
    // Comes before the switch, so a finish is announced ahead of the turn's end or the result it
    // leads to.
    AnnounceFinishes(move, answer);
    switch (move.after) {
        case rules::AfterMove::AnotherRoll:
            // The same turn goes on: its number stays, no end is announced, and only the deadline
            // is new.
            phase_ = Phase::AwaitRoll;
            due_ = at + (computer ? NextComputerDelay() : setup_.turnTime + kLatencyAllowance);
            break;
        case rules::AfterMove::TurnEnds:
            phase_ = Phase::AwaitTurnEnd;
            due_ = at + (computer ? kComputerTurnEndPause : setup_.turnTime + kLatencyAllowance);
            break;
        case rules::AfterMove::SeatFinished:
            // The seat plays no more: nothing is left to wait for in its turn.
            EndCurrentTurn(at, answer);
            break;
        case rules::AfterMove::MatchOver:
            Finish(false, answer);
            break;
        case rules::AfterMove::Refused:
            break;  // checked before: CanMove admitted the move
    }
}

void MatchReferee::AnnounceFinishes(const rules::MoveResult& move, Answer& answer) const {
    for (const rules::MatchEvent& event : move.Events()) {
        // A move may bring other events too; clients are told here of finishes alone, by the name
        // of the seat.
        if (event.kind == rules::EventKind::Finished) {
            const auto& seat = setup_.seats[static_cast<std::size_t>(event.seat)];
            answer.announcements.emplace_back(
                RoomEvent{kFinishedEvent, seat.name, ActorOf(event.seat), true});
        }
    }
}

// Ends a turn on the referee's own account, so the event comes from the server's actor, unlike in
// EndTurn where the player sends it. The seat is read before PassTurn changes `board_.current`.
void MatchReferee::EndCurrentTurn(Time at, Answer& answer) {
    answer.announcements.emplace_back(
        RoomEvent{kTurnEndEvent, Joined({turn_, board_.current}), kServerActor, true});
    rules::PassTurn(board_);
    BeginTurn(at, answer);
}

void MatchReferee::BeginTurn(Time at, Answer& answer) {
    ++turn_;
    // Recorded after the turn has passed but before rules::BeginTurn touches the board; a client
    // has to take its digest at the same point for CheckDigest to agree.
    turnStarts_.emplace_back(board_.current, rules::BoardDigest(board_));
    rules::BeginTurn(board_, board_.current);
    // A stalemate ends the match before anyone rolls, so this turn has a recorded start but no
    // deadline of its own.
    if (rules::Stalemate(board_)) {
        Finish(true, answer);
        return;
    }
    phase_ = Phase::AwaitRoll;
    // Only human deadlines get the latency allowance on top; a computer's step is due exactly when
    // its delay ends.
    due_ = at + (IsComputer(board_.current) ? NextComputerDelay() : setup_.turnTime + kLatencyAllowance);
}

void MatchReferee::Finish(bool stalemate, Answer& answer) {
    phase_ = Phase::Over;
    Result result;
    result.stalemate = stalemate;
    // Only the first `placeCount` entries are read; they are copied in the board's order.
    for (int place = 0; place < board_.placeCount; ++place) {
        result.places.push_back(board_.places[static_cast<std::size_t>(place)]);
    }
    result_ = result;
    // From here the dice refuse to draw, which fits the phase: Over stops both requests for a roll
    // and computer steps.
    evidence_.seed = dice_->RevealSeed();
    // The result goes out ahead of the seed that lets the rolls be checked.
    answer.announcements.emplace_back(result);
    answer.announcements.emplace_back(SeedRevealed{evidence_.seed});
}

// ---- computer seats

// Entry (counter + 1) of the drawn delays, wrapping, as every client takes them.
Milliseconds MatchReferee::NextComputerDelay() {
    // With the counter at 0 this takes entry 1, and at kComputerDelayCount - 1 it wraps to entry
    // 0. Each call uses one entry, so a call too many or too few would put the later delays out of
    // step with the clients.
    const auto entry = static_cast<std::size_t>((computerCounter_ + 1) % kComputerDelayCount);
    ++computerCounter_;
    return computerDelays_[entry];
}

// The index is not checked, so `seat` has to come from the board or from HumanSeatOf, not straight
// from a request.
int MatchReferee::ActorOf(int seat) const {
    return setup_.seats[static_cast<std::size_t>(seat)].actor;
}

bool MatchReferee::IsComputer(int seat) const {
    return setup_.seats[static_cast<std::size_t>(seat)].computer;
}

}  // namespace tiravel::server
