#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "server/MessageCodec.h"
#include "server/ServiceError.h"

namespace tiravel::server {

// The operations a service speaks, by name, each with the decoder of its arguments.
template <class Command, class Limits>
using OperationDecoders =
    std::map<std::string, std::function<Command(const nlohmann::json&, const Limits&)>, std::less<>>;

// The command a request asks for; an unknown operation is refused.
template <class Command, class Limits>
Command DecodeOperation(const OperationDecoders<Command, Limits>& decoders, const Request& request,
                        const Limits& limits) {
    const auto decoder = decoders.find(request.op);
    if (decoder == decoders.end()) {
        throw UnknownOperation(request.op);
    }
    return decoder->second(request.args, limits);
}

}  // namespace tiravel::server
