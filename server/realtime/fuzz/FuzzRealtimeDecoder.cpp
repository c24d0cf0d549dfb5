// libFuzzer target: /realtime WebSocket text messages, one per line, through the request decoder and the
// command decoder, every decoded room option and property back out through the encoders, and the turn
// events a refereed room reads through their content decoders into a MatchReferee, as a room hands them on.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <string_view>

#include "server/MessageCodec.h"
#include "server/realtime/MatchReferee.h"
#include "server/realtime/RealtimeCommand.h"
#include "server/realtime/RealtimeJson.h"
#include "server/realtime/TurnEventContent.h"

namespace {

using namespace tiravel::server;
using namespace std::chrono_literals;

// A four-seat match of two humans (actors 1 and 2) and two computers; actor 3 is a member without a seat.
// The dice draw from a fixed pattern, so that an input replays the same match.
std::unique_ptr<MatchReferee> NewMatch(MatchReferee::Time start) {
    MatchReferee::Setup setup;
    setup.matchId = "fuzz-match";
    setup.seats = {{"p1", false, 1}, {"p2", false, 2}, {"_BOT1", true}, {"_BOT2", true}};
    auto referee = std::make_unique<MatchReferee>(
        setup, [](std::span<std::uint8_t> bytes) { std::iota(bytes.begin(), bytes.end(), std::uint8_t{7}); });
    referee->Start(start);
    return referee;
}

// The referee's call for a turn event, as the room makes it; a content that does not read is refused
// before the referee sees it.
void Judge(MatchReferee& referee, int actor, const RaiseEventCommand& event, MatchReferee::Time now) {
    switch (event.code) {
        case 181:
            if (const auto* turn = std::get_if<std::int32_t>(&event.content)) {
                referee.Advance(now);
                if (*turn == referee.TurnNumber()) {
                    referee.RequestRoll(actor, now);
                }
            }
            return;
        case 50:
            if (const auto fields = TurnEventFields(event.content, 2)) {
                referee.RollSuperDice(actor, (*fields)[0], now);
            }
            return;
        case 51:
            if (const auto fields = TurnEventFields(event.content, 3)) {
                referee.Move(actor, (*fields)[1], (*fields)[0], (*fields)[2], now);
            }
            return;
        case 172:
            if (const auto fields = TurnEventFields(event.content, 2)) {
                referee.EndTurn(actor, (*fields)[0], now);
            }
            return;
        case 180:
            if (const auto fields = TurnEventFields(event.content, 3)) {
                referee.CheckDigest(actor, (*fields)[0], (*fields)[1], (*fields)[2]);
            }
            return;
        case 182:
            if (const auto nonce = NonceBytes(event.content)) {
                referee.TakeNonce(actor, *nonce);
            }
            return;
        default:
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RealtimeLimits limits;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    MatchReferee::Time now{};
    const auto referee = NewMatch(now);
    for (std::size_t begin = 0; begin <= input.size();) {
        const std::size_t end = std::min(input.find('\n', begin), input.size());
        const std::string_view line = input.substr(begin, end - begin);
        begin = end + 1;
        // A blank line is a stalled client: the turn's deadline passes.
        now += line.empty() ? MatchReferee::kTurnTime + MatchReferee::kLatencyAllowance : 400ms;
        try {
            const Request request = MessageCodec::DecodeRequest(line);
            const RealtimeCommand command = DecodeRealtimeCommand(request, limits);
            // The request id picks the member that sent it.
            const int actor = 1 + static_cast<int>(request.id % 3);
            if (const auto* create = std::get_if<CreateRoomCommand>(&command)) {
                PropertiesToJson(create->options.customProperties).dump();
            } else if (const auto* event = std::get_if<RaiseEventCommand>(&command)) {
                ContentToJson(event->content).dump();
                Judge(*referee, actor, *event, now);
            } else if (const auto* change = std::get_if<SetRoomPropertiesCommand>(&command)) {
                PropertiesToJson(change->changed).dump();
            } else if (std::holds_alternative<LeaveRoomCommand>(command)) {
                referee->Leave(actor, now);
            }
        } catch (const ServiceError&) {
            // Refusing is the decoder's job; only a crash or another exception is a finding.
        }
        referee->Advance(now);
    }
    return 0;
}
