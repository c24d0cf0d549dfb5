/*
 * Gives each open connection a strand on the worker pool and posts its requests there, so they run
 * one at a time while other connections proceed in parallel. One mutex guards the map of strands.
 * A request is dropped without a reply unless OnOpen has run and OnClose has not.
 */
#include "server/BlockingService.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <optional>

namespace tiravel::server {

void BlockingService::OnOpen(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(lanesMutex);
    lanes.emplace(session->ConnectionId(), boost::asio::make_strand(workers.get_executor()));
}

void BlockingService::OnClose(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(lanesMutex);
    lanes.erase(session->ConnectionId());
}

void BlockingService::OnRequest(const std::shared_ptr<Session>& session, Request request) {
    if (!Knows(request.op)) {
        throw UnknownOperation(request.op);
    }
    // Copied out so the mutex is free before posting; the copy still works if OnClose then erases
    // the entry.
    std::optional<Lane> lane;
    {
        std::lock_guard lock(lanesMutex);
        if (auto found = lanes.find(session->ConnectionId()); found != lanes.end()) {
            lane = found->second;
        }
    }
    if (!lane) {
        return;  // the connection is closing
    }
    // The captured pointer keeps the session alive until its reply.
    boost::asio::post(*lane, [this, session, request = std::move(request)] {
        try {
            session->Reply(request.id, Run(*session, request));
        } catch (const ServiceError& error) {
            session->ReplyError(request.id, error);
        } catch (const std::exception& error) {
            spdlog::error("{} {} failed: {}", session->Endpoint(), request.op, error.what());
            session->ReplyError(request.id, ServiceError(ErrorCode::InternalError, "internal server error"));
        }
    });
}

}  // namespace tiravel::server
