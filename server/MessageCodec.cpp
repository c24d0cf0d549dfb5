/*
 * Turns request text into a checked Request, and results, errors and pushes into JSON text.
 * DecodeRequest checks syntax and depth first, then "id", "op" and "args"; an error found once the
 * id is known carries it, so that the reply can name its request.
 */
#include "server/MessageCodec.h"

#include <utility>

namespace tiravel::server {

namespace {

nlohmann::json ParseBounded(std::string_view text) {
    bool tooDeep = false;
    // Returning false makes the parser discard a value, so after the limit is passed nothing
    // further is kept.
    auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > MessageCodec::kMaxNestingDepth) {
            tooDeep = true;
        }
        return !tooDeep;
    };
    // The false turns off parse exceptions: a syntax error yields a discarded value instead.
    nlohmann::json message = nlohmann::json::parse(text, limitDepth, false);
    // Tested before is_discarded, because refusing values can also leave the result discarded, and
    // that would be reported as invalid JSON.
    if (tooDeep) {
        throw DecodeError(std::nullopt, ServiceError(ErrorCode::MalformedMessage, "message nested too deeply",
                                                     {{"maxDepth", MessageCodec::kMaxNestingDepth}}));
    }
    if (message.is_discarded()) {
        throw DecodeError(std::nullopt,
                          ServiceError(ErrorCode::MalformedMessage, "message is not valid JSON"));
    }
    return message;
}

std::optional<std::uint64_t> ReadId(const nlohmann::json& message) {
    auto id = message.find("id");
    // 7 passes, while -1, 7.0 and "7" do not. The type is tested before get, which would convert a
    // float without complaint.
    if (id == message.end() || !id->is_number_unsigned() ||
        id->get<std::uint64_t>() > MessageCodec::kMaxRequestId) {
        return std::nullopt;
    }
    return id->get<std::uint64_t>();
}

ServiceError Malformed(std::string message) {
    return ServiceError(ErrorCode::MalformedMessage, std::move(message));
}

}  // namespace

DecodeError::DecodeError(std::optional<std::uint64_t> id, ServiceError error)
    : ServiceError(std::move(error)), id(id) {}

Request MessageCodec::DecodeRequest(std::string_view text) {
    nlohmann::json message = ParseBounded(text);
    if (!message.is_object()) {
        throw DecodeError(std::nullopt, Malformed("message is not a JSON object"));
    }
    std::optional<std::uint64_t> id = ReadId(message);
    if (!id) {
        throw DecodeError(std::nullopt, Malformed("\"id\" must be an integer from 0 to 2^53-1"));
    }
    auto op = message.find("op");
    // The type test has to come first, since get_ref throws on anything but a string.
    if (op == message.end() || !op->is_string() || op->get_ref<const std::string&>().empty() ||
        op->get_ref<const std::string&>().size() > kMaxOperationLength) {
        throw DecodeError(id, Malformed("\"op\" must be a non-empty string of at most 64 characters"));
    }
    // Missing "args" count as an empty object, so request.args is an object either way.
    Request request{*id, op->get<std::string>(), nlohmann::json::object()};
    if (auto args = message.find("args"); args != message.end()) {
        if (!args->is_object()) {
            throw DecodeError(id, Malformed("\"args\" must be an object"));
        }
        request.args = std::move(*args);
    }
    return request;
}

std::string MessageCodec::EncodeResult(std::uint64_t id, const nlohmann::json& result) {
    // The -1 writes everything on one line, and replace puts U+FFFD in place of invalid UTF-8, on
    // which dump would otherwise throw.
    return nlohmann::json{{"id", id}, {"result", result}}.dump(-1, ' ', false,
                                                               nlohmann::json::error_handler_t::replace);
}

std::string MessageCodec::EncodeError(std::optional<std::uint64_t> id, const ServiceError& error) {
    // An unknown id is sent as null, so the key is there in every error reply.
    nlohmann::json reply = {{"id", id ? nlohmann::json(*id) : nlohmann::json(nullptr)},
                            {"error", error.ToJson()}};
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string MessageCodec::EncodePush(std::string_view name, const nlohmann::json& data) {
    return nlohmann::json{{"push", name}, {"data", data}}.dump(-1, ' ', false,
                                                               nlohmann::json::error_handler_t::replace);
}

}  // namespace tiravel::server
