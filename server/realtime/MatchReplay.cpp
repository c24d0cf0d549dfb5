/*
 * Brings a referee back to where a match's record ends by playing the match again instead of
 * storing its state. ReplayMatch builds a referee from the recorded start, the seed and the drawn
 * bytes, checks its commitment, then alternates between inputs the events do not show and the
 * events themselves. Replay turns both into referee calls and compares each room event that comes
 * back with the next one held. It shares one position, `next`, and one simulated time, `at`,
 * between all its steps, so the order of calls decides the outcome. A mismatch throws
 * std::invalid_argument, which ReplayMatch returns as text.
 */
#include "server/realtime/MatchReplay.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <utility>

#include "server/realtime/MatchModes.h"
#include "server/realtime/TurnEventContent.h"
#include "wire/WireNames.h"

namespace tiravel::server {
namespace {

// The same codes as in MatchTable.cpp, and they must agree: Step uses them to tell which events
// the referee must answer for.
constexpr int kRollEvent = 50;
constexpr int kMoveEvent = 51;
constexpr int kTurnEndEvent = 172;
constexpr int kFinishedEvent = 178;

// The bytes the first referee drew, handed out again in the same order.
MatchReferee::RandomFill DrawnAgain(std::vector<std::uint8_t> drawn) {
    // Shared, because a std::function may be copied: every copy must draw from the same queue, or
    // bytes already used would be handed out again.
    auto left = std::make_shared<std::deque<std::uint8_t>>(drawn.begin(), drawn.end());
    return [left](std::span<std::uint8_t> bytes) {
        if (left->size() < bytes.size()) {
            throw std::invalid_argument("the referee's drawn bytes run out");
        }
        std::copy_n(left->begin(), bytes.size(), bytes.begin());
        left->erase(left->begin(), left->begin() + static_cast<std::ptrdiff_t>(bytes.size()));
    };
}

// The seats keep the record's order, since a seat's number is its index here and moves refer to
// seats by that number.
MatchReferee::Setup SetupOf(const MatchRecordStart& start, std::chrono::milliseconds turnTime) {
    const std::optional<rules::Mode> mode = ModeNamed(start.mode);
    if (!mode) {
        throw std::invalid_argument("no mode is named \"" + start.mode + "\"");
    }
    MatchReferee::Setup setup{start.matchId, *mode, {}, start.stake, turnTime};
    for (const MatchRecordSeat& seat : start.seats) {
        setup.seats.push_back({seat.name, seat.computer, seat.actor});
    }
    return setup;
}

// Walks the record's events beside the rebuilt referee: every answer must be the events that follow.
class Replay {
  public:
    // Holds references only: the referee and the events must outlive the replay.
    Replay(MatchReferee& referee, const std::vector<MatchRecordEvent>& events, MatchReferee::Time at)
        : referee(referee), events(events), at(at) {}

    MatchReferee::Time At() const { return at; }
    bool AllRead() const { return next == events.size(); }
    // Events are numbered from 1 without gaps, so the count read is also the number of the last
    // one: after event 7, `next` is 7.
    std::int64_t Read() const { return static_cast<std::int64_t>(next); }

    // Takes a request that cannot be recovered from the events alone. Any events it causes are
    // consumed here by Take, so Step does not meet them afterwards.
    void Input(const MatchRecordInput& input) {
        switch (input.kind) {
            case MatchRecordInput::Kind::Nonce: {
                const auto nonce = rules::ParseHex(input.value);
                if (!nonce) {
                    throw std::invalid_argument("a nonce that is not hexadecimal");
                }
                Take(referee.TakeNonce(input.actor, *nonce),
                     "the nonce of actor " + std::to_string(input.actor));
                return;
            }
            case MatchRecordInput::Kind::SuperDice: {
                const auto value = TurnEventFields(input.value, 1);
                if (!value) {
                    throw std::invalid_argument("a super dice without a value");
                }
                Take(referee.RollSuperDice(input.actor, (*value)[0], at),
                     "the super dice of actor " + std::to_string(input.actor));
                return;
            }
            case MatchRecordInput::Kind::Leave: {
                MatchReferee::Answer answer = referee.Leave(input.actor, at);
                answer.refused.reset();  // a seat that finished, or had gone, leaves nothing to judge
                Take(answer, "the leave of actor " + std::to_string(input.actor));
                return;
            }
        }
    }

    // Takes the request the next event shows: a human's own step, or what fell due on the clock. Other
    // events (the start, readiness, chat, emotes) were relayed and are passed over.
    void Step() {
        // The caller must have checked AllRead first, as there is no event to read past the end.
        const MatchRecordEvent& event = events[next];
        const bool judged = event.code == kRollEvent || event.code == kMoveEvent ||
                            event.code == kTurnEndEvent || event.code == kFinishedEvent;
        if (!judged) {
            ++next;
            return;
        }
        const std::string what = "event " + std::to_string(event.number);
        if (event.sender == MatchReferee::kServerActor) {
            const std::optional<MatchReferee::Time> due = referee.NextDue();
            if (!due) {
                throw std::invalid_argument(what + " comes when nothing is due");
            }
            // Time moves only here, straight to the instant the step falls due. Human steps are
            // taken at the instant reached so far: if this jumps to 23 seconds after the origin, a
            // roll that follows is requested at 23 seconds too.
            at = *due;
            Take(referee.Advance(at), what);
            return;
        }
        const std::optional<std::vector<int>> fields =
            TurnEventFields(event.content, event.code == kMoveEvent ? 3 : 2);
        if (!fields) {
            throw std::invalid_argument(what + " does not read");
        }
        switch (event.code) {
            case kRollEvent:
                // The recorded value is not passed on: the dice draw again, and Take compares what
                // they give with the event.
                return Take(referee.RequestRoll(event.sender, at), what);
            case kMoveEvent:
                // The content puts the pawn before the seat, while Move wants the seat first:
                // fields 2, 1, 6 become seat 1, pawn 2, 6 steps.
                return Take(referee.Move(event.sender, (*fields)[1], (*fields)[0], (*fields)[2], at), what);
            case kTurnEndEvent:
                return Take(referee.EndTurn(event.sender, (*fields)[0], at), what);
            default:
                throw std::invalid_argument(what + ": a finish is the server's own");
        }
    }

    MatchReferee::Answer TakeUnrecorded() { return std::exchange(unrecorded, {}); }

  private:
    // The answer's events must be those the record holds next; those past its end were never sent.
    void Take(MatchReferee::Answer answer, const std::string& what) {
        if (answer.refused) {
            throw std::invalid_argument(what + " is refused: " + answer.refused->detail);
        }
        for (MatchReferee::Announcement& announcement : answer.announcements) {
            const auto* said = std::get_if<MatchReferee::RoomEvent>(&announcement);
            // Results and seeds are not room events, so they have nothing to match in the record.
            // Once one announcement is set aside, all later ones follow it, which keeps their
            // order for sending.
            if (next == events.size() || !unrecorded.announcements.empty() || said == nullptr) {
                unrecorded.announcements.push_back(std::move(announcement));
                continue;
            }
            // The room stamps every finish with the server's actor number.
            const int sender = said->code == kFinishedEvent ? MatchReferee::kServerActor : said->sender;
            const MatchRecordEvent& held = events[next];
            if (held.code != said->code || held.sender != sender ||
                held.content != wire::EventContent(said->content)) {
                throw std::invalid_argument("event " + std::to_string(held.number) + " is not what " + what +
                                            " gives: " + std::to_string(said->code) + " " + said->content);
            }
            ++next;
        }
    }

    MatchReferee& referee;
    const std::vector<MatchRecordEvent>& events;
    MatchReferee::Time at;
    std::size_t next = 0;
    MatchReferee::Answer unrecorded;
};

}  // namespace

std::variant<ResumedReferee, std::string> ReplayMatch(const RecordedMatch& match, const MatchSecret& secret,
                                                      std::chrono::milliseconds turnTime,
                                                      MatchReferee::Time now) {
    const std::vector<MatchRecordInput>& inputs = secret.inputs;
    try {
        const auto seed = rules::ParseHex(secret.seed);
        const auto drawn = rules::ParseHex(secret.refereeSource);
        rules::DiceSeed diceSeed{};
        if (!seed || seed->size() != diceSeed.size() || !drawn) {
            return std::string("the secret does not read");
        }
        // The size was checked above, so the copy fills the array exactly.
        std::copy(seed->begin(), seed->end(), diceSeed.begin());
        auto referee =
            std::make_unique<MatchReferee>(SetupOf(match.start, turnTime), DrawnAgain(*drawn), diceSeed);
        // Checked before any step is replayed: a secret belonging to other dice is reported as
        // such, not as a puzzling mismatch at some later roll.
        const auto published = match.start.properties.find(std::string(wire::RoomProperty::kDiceCommitment));
        if (published == match.start.properties.end() ||
            published->second != wire::PropertyValue(rules::HexText(referee->Commitment()))) {
            return std::string("the seed does not give the published commitment");
        }
        for (std::size_t number = 0; number < match.events.size(); ++number) {
            if (match.events[number].number != static_cast<std::int64_t>(number) + 1) {
                return "the events skip at " + std::to_string(number + 1);
            }
        }
        // The time a rebuilt referee counts from is its own: only the intervals between steps matter.
        const MatchReferee::Time origin{};
        Replay replay(*referee, match.events, origin);
        referee->Start(origin);
        auto input = inputs.begin();
        while (true) {
            // Inputs go before the next event because a super dice looks like a drawn roll on the
            // wire: Step would request a roll for it. With 4 events read, an input after 4 is
            // taken now; if its answer matches event 5, an input after 5 is taken next, and
            // another after 4 is out of order.
            for (; input != inputs.end() && input->afterNumber <= replay.Read(); ++input) {
                if (input->afterNumber < replay.Read()) {
                    return "an input after event " + std::to_string(input->afterNumber) +
                           " comes out of order";
                }
                replay.Input(*input);
            }
            // Tested after the inputs, so that those following the last event are still taken.
            if (replay.AllRead()) {
                break;
            }
            replay.Step();
        }
        if (input != inputs.end()) {
            return "an input after event " + std::to_string(input->afterNumber) + ", past the record's end";
        }
        // Counts from the last instant the replay reached, not from `origin`, since the step still
        // owed began there.
        referee->RestartClocks(replay.At(), now);
        return ResumedReferee{std::move(referee), replay.TakeUnrecorded()};
    } catch (const std::invalid_argument& fault) {
        return std::string(fault.what());
    }
}

}  // namespace tiravel::server
