// libFuzzer target for the first code that reads what clients send: the request decoder, the
// argument accessors the services use on its output, and the form parser of the HTTP pages.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/Arguments.h"
#include "server/MessageCodec.h"
#include "server/WebText.h"

namespace {

using namespace tiravel::server;

void ReadArguments(const nlohmann::json& args) {
    const Arguments arguments(args);
    for (const char* name : {"titleId", "customId", "email", "password", "playerId", "data", "keys"}) {
        try {
            arguments.String(name, 1, 128);
        } catch (const ServiceError&) {
        }
        try {
            arguments.Bool(name, false);
        } catch (const ServiceError&) {
        }
        try {
            arguments.Object(name);
        } catch (const ServiceError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const Request request = MessageCodec::DecodeRequest(text);
        ReadArguments(request.args);
        // Whatever was decoded must encode back without throwing, even with invalid UTF-8 inside.
        MessageCodec::EncodeResult(request.id, request.args);
    } catch (const DecodeError& error) {
        MessageCodec::EncodeError(error.RequestId(), error);
    }
    WebText::ParseForm(text);
    return 0;
}
