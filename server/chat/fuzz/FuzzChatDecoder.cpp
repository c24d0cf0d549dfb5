// libFuzzer target: a WebSocket text message of /chat through the request decoder and the command decoder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/MessageCodec.h"
#include "server/chat/ChatCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tiravel::server;
    static const ChatLimits limits;
    try {
        const Request request =
            MessageCodec::DecodeRequest(std::string_view(reinterpret_cast<const char*>(data), size));
        DecodeChatCommand(request, limits);
    } catch (const ServiceError&) {
        // Refusing is the decoder's job; only a crash or another exception is a finding.
    }
    return 0;
}
