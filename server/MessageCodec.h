#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "server/ServiceError.h"

namespace tiravel::server {

// One request of a client: {"id": N, "op": "name", "args": {...}}.
struct Request {
    std::uint64_t id = 0;
    std::string op;
    nlohmann::json args = nlohmann::json::object();
};

// A message that is not a request. `id` is set when the message had a usable request id, so that
// the error reply can name the request it answers.
class DecodeError : public ServiceError {
  public:
    DecodeError(std::optional<std::uint64_t> id, ServiceError error);
    std::optional<std::uint64_t> RequestId() const { return id; }

  private:
    std::optional<std::uint64_t> id;
};

// Turns WebSocket text messages into requests and replies into text. The decoder is the first code
// that touches what a client sends, so it checks the whole shape and refuses deep nesting.
class MessageCodec {
  public:
    static constexpr int kMaxNestingDepth = 16;
    static constexpr std::size_t kMaxOperationLength = 64;
    static constexpr std::uint64_t kMaxRequestId = (std::uint64_t{1} << 53) - 1;

    static Request DecodeRequest(std::string_view text);

    static std::string EncodeResult(std::uint64_t id, const nlohmann::json& result);
    static std::string EncodeError(std::optional<std::uint64_t> id, const ServiceError& error);
    static std::string EncodePush(std::string_view name, const nlohmann::json& data);
};

}  // namespace tiravel::server
