#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <memory>

#include "server/Service.h"
#include "server/realtime/RealtimePeer.h"
#include "server/realtime/RealtimeSettings.h"
#include "server/realtime/RoomHub.h"

namespace tiravel::server {

// The /realtime endpoint: one RealtimePeer per connection (kept in its session), all of them meeting in
// one RoomHub.
// It is also the wallet's witness of who is in which room.
class RealtimeService final : public Service, public RoomWitness {
  public:
    RealtimeService(boost::asio::any_io_executor executor, RealtimeSettings settings, TokenCheck tokenCheck);
    ~RealtimeService() override;

    std::optional<WitnessedRoom> FindRoom(const std::string& roomName) override;

    void OnOpen(const std::shared_ptr<Session>& session) override;
    void OnRequest(const std::shared_ptr<Session>& session, Request request) override;
    // A relayed event, the bulk of the traffic.
    bool OnPlainRequest(const std::shared_ptr<Session>& session, const PlainRequest& request,
                        const std::function<bool()>& admit) override;
    void OnClose(const std::shared_ptr<Session>& session) override;

  private:
    const RealtimeSettings settings;
    TokenCheck tokenCheck;
    RoomHub hub;
};

}  // namespace tiravel::server
