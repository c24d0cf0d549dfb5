#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "server/Service.h"
#include "server/realtime/RealtimePeer.h"
#include "server/realtime/RealtimeSettings.h"
#include "server/realtime/RoomHub.h"

namespace tiravel::server {

// The /realtime endpoint: one RealtimePeer per connection, all of them meeting in one RoomHub.
// It is also the wallet's witness of who is in which room.
class RealtimeService final : public Service, public RoomWitness {
  public:
    RealtimeService(boost::asio::any_io_executor executor, RealtimeSettings settings, TokenCheck tokenCheck);
    ~RealtimeService() override;

    std::optional<WitnessedRoom> FindRoom(const std::string& roomName) override;

    void OnOpen(const std::shared_ptr<Session>& session) override;
    void OnRequest(const std::shared_ptr<Session>& session, Request request) override;
    void OnClose(const std::shared_ptr<Session>& session) override;

  private:
    std::shared_ptr<RealtimePeer> PeerOf(const Session& session);

    const RealtimeSettings settings;
    TokenCheck tokenCheck;
    RoomHub hub;
    // Only finds a connection's peer; the peer itself is used on its session's event loop alone.
    std::mutex peersMutex;
    std::unordered_map<std::uint64_t, std::shared_ptr<RealtimePeer>> peers;
};

}  // namespace tiravel::server
