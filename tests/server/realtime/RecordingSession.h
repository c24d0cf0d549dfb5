#pragma once

#include <boost/asio/io_context.hpp>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/Session.h"

namespace tiravel::server::testing {

// A session that keeps what it is sent, for driving the room and chat logic without a network.
class RecordingSession final : public Session {
  public:
    RecordingSession(std::uint64_t id, boost::asio::io_context& io) : id(id), io(io) {}

    std::uint64_t ConnectionId() const override { return id; }
    const std::string& PeerAddress() const override { return address; }
    const std::string& Endpoint() const override { return endpoint; }
    void Send(std::string text) override {
        const std::lock_guard lock(mutex);
        sent.push_back(nlohmann::json::parse(text));
    }
    void Close(std::string_view) override {
        const std::lock_guard lock(mutex);
        closed = true;
    }
    void Abort() override { Close("aborted"); }
    std::optional<std::string> SignedInPlayer() const override { return std::nullopt; }
    void SetSignedInPlayer(std::string) override {}
    boost::asio::any_io_executor Executor() override { return io.get_executor(); }
    void SetIdleTimeout(std::chrono::seconds) override {}

    // Everything sent since the last call.
    std::vector<nlohmann::json> Take() {
        const std::lock_guard lock(mutex);
        return std::exchange(sent, {});
    }
    // The pushes called `name` sent since the last Take, which they are taken with.
    std::vector<nlohmann::json> TakePushes(const std::string& name) {
        std::vector<nlohmann::json> pushes;
        for (nlohmann::json& message : Take()) {
            if (message.value("push", "") == name) {
                pushes.push_back(std::move(message["data"]));
            }
        }
        return pushes;
    }
    bool Closed() {
        const std::lock_guard lock(mutex);
        return closed;
    }

  private:
    const std::uint64_t id;
    boost::asio::io_context& io;
    const std::string address = "test";
    const std::string endpoint = "/test";
    std::mutex mutex;
    std::vector<nlohmann::json> sent;
    bool closed = false;
};

}  // namespace tiravel::server::testing
