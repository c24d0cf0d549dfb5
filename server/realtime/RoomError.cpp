/*
 * Builds the JSON text of an error reply, with a null id when there is no request to answer.
 */
#include "server/realtime/RoomError.h"

#include <nlohmann/json.hpp>

namespace tiravel::server {

std::string EncodeRoomError(std::optional<std::uint64_t> requestId, const RoomError& error) {
    const nlohmann::json reply = {
        {"id", requestId ? nlohmann::json(*requestId) : nlohmann::json(nullptr)},
        {"error", {{"name", error.name}, {"code", error.code}, {"message", error.message}}}};
    // Invalid UTF-8 is replaced, where a strict dump would throw.
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tiravel::server
