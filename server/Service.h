#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "server/MessageCodec.h"
#include "server/Session.h"

namespace tiravel::server {

// A request in the plainest form a client writes it, {"id":N,"op":"name","args":{...}} without spaces, read
// without building a JSON document: its id, its op and its arguments' text (empty when there are none).
struct PlainRequest {
    std::uint64_t id = 0;
    std::string_view op;
    std::string_view args;
};

// What answers the requests of one WebSocket endpoint. All three calls run on the session's event loop.
// OnRequest may answer later from any thread through the session; a ServiceError thrown from it
// becomes the error reply of that request, any other exception an InternalError reply.
class Service {
  public:
    virtual ~Service() = default;

    virtual void OnOpen(const std::shared_ptr<Session>& /*session*/) {}
    virtual void OnRequest(const std::shared_ptr<Session>& session, Request request) = 0;
    // A service's hottest request may be handled from its text. False: the service leaves it to the
    // general decoding and OnRequest. True: it took it, first asking `admit` for the connection's allowance
    // (which answers a refusal itself), then handling it, throwing like OnRequest.
    virtual bool OnPlainRequest(const std::shared_ptr<Session>& /*session*/, const PlainRequest& /*request*/,
                                const std::function<bool()>& /*admit*/) {
        return false;
    }
    // The connection is gone: nothing sent to the session arrives any more.
    virtual void OnClose(const std::shared_ptr<Session>& /*session*/) {}
};

}  // namespace tiravel::server
