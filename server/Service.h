#pragma once

#include <memory>

#include "server/MessageCodec.h"
#include "server/Session.h"

namespace tiravel::server {

// What answers the requests of one WebSocket endpoint. All three calls run on the session's event loop.
// OnRequest may answer later from any thread through the session; a ServiceError thrown from it
// becomes the error reply of that request, any other exception an InternalError reply.
class Service {
  public:
    virtual ~Service() = default;

    virtual void OnOpen(const std::shared_ptr<Session>& /*session*/) {}
    virtual void OnRequest(const std::shared_ptr<Session>& session, Request request) = 0;
    // The connection is gone: nothing sent to the session arrives any more.
    virtual void OnClose(const std::shared_ptr<Session>& /*session*/) {}
};

}  // namespace tiravel::server
