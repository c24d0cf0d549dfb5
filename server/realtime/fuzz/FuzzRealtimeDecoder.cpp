// libFuzzer target: a WebSocket text message of /realtime through the request decoder and the command
// decoder, and every decoded room option and property back out through the encoders.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/MessageCodec.h"
#include "server/realtime/RealtimeCommand.h"
#include "server/realtime/RealtimeJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tiravel::server;
    static const RealtimeLimits limits;
    try {
        const Request request =
            MessageCodec::DecodeRequest(std::string_view(reinterpret_cast<const char*>(data), size));
        const RealtimeCommand command = DecodeRealtimeCommand(request, limits);
        if (const auto* create = std::get_if<CreateRoomCommand>(&command)) {
            PropertiesToJson(create->options.customProperties).dump();
        } else if (const auto* event = std::get_if<RaiseEventCommand>(&command)) {
            ContentToJson(event->content).dump();
        } else if (const auto* change = std::get_if<SetRoomPropertiesCommand>(&command)) {
            PropertiesToJson(change->changed).dump();
        }
    } catch (const ServiceError&) {
        // Refusing is the decoder's job; only a crash or another exception is a finding.
    }
    return 0;
}
