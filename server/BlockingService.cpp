/*
 * Hands each request of a connection to the worker threads as a job on that connection's strand.
 * The strands sit in a map guarded by one mutex: opening a connection adds its entry, a request
 * copies the strand out, and closing erases the entry while jobs already posted still run.
 */
#include "server/BlockingService.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <optional>

#include "server/Metrics.h"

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
    // Timed from here, so that the wait for a free database thread counts too.
    LatencyHistogram* latency = &Metrics().requestLatency.For(request.op);
    const auto received = std::chrono::steady_clock::now();
    // The captured shared pointer keeps the session alive until the job ends, even after OnClose.
    // The service is captured as a bare pointer, so it must outlive its queued jobs.
    boost::asio::post(*lane, [this, session, request = std::move(request), latency, received] {
        try {
            session->Reply(request.id, Run(*session, request));
        } catch (const ServiceError& error) {
            Metrics().errors.For(ErrorName(error.Code())).Add();
            session->ReplyError(request.id, error);
        } catch (const std::exception& error) {
            // The exception's text goes to the log alone; the client gets a fixed message.
            spdlog::error("{} {} failed: {}", session->Endpoint(), request.op, error.what());
            Metrics().errors.For(ErrorName(ErrorCode::InternalError)).Add();
            session->ReplyError(request.id, ServiceError(ErrorCode::InternalError, "internal server error"));
        }
        latency->Observe(std::chrono::steady_clock::now() - received);
    });
}

}  // namespace tiravel::server
