#pragma once

#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "server/Service.h"

namespace tiravel::server {

// A service whose operations block (database, password hashing). They run on the blocking work
// threads, off the network loop; each connection's requests one after another, in arrival order,
// so a sign-in is complete before the next request of that connection is looked at.
class BlockingService : public Service {
  public:
    explicit BlockingService(boost::asio::thread_pool& workers) : workers(workers) {}

    void OnOpen(const std::shared_ptr<Session>& session) final;
    void OnRequest(const std::shared_ptr<Session>& session, Request request) final;
    void OnClose(const std::shared_ptr<Session>& session) final;

  protected:
    // Whether `op` names an operation; others are refused at once as UnknownOperation.
    virtual bool Knows(std::string_view op) const = 0;
    // Runs on a worker thread; the result is the reply, a ServiceError the error reply.
    virtual nlohmann::json Run(Session& session, const Request& request) = 0;

  private:
    using Lane = boost::asio::strand<boost::asio::thread_pool::executor_type>;

    boost::asio::thread_pool& workers;
    std::mutex lanesMutex;
    std::unordered_map<std::uint64_t, Lane> lanes;
};

}  // namespace tiravel::server
