#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/Service.h"
#include "server/TokenCheck.h"
#include "server/chat/ChatCommand.h"
#include "server/chat/ChatHub.h"
#include "server/chat/ChatRelay.h"
#include "server/chat/ChatSettings.h"

namespace tiravel::server {

// The /chat endpoint: authenticates each connection as a user id and hands its requests to the hub.
class ChatService final : public Service {
  public:
    ChatService(boost::asio::any_io_executor executor, ChatSettings settings, TokenCheck tokenCheck);

    // Before the first connection: presence and private messages reach the other processes of the
    // service through `relay`, made for this service's hub.
    void UseRelay(const std::function<std::unique_ptr<ChatRelay>(ChatHub& hub)>& makeRelay);

    void OnOpen(const std::shared_ptr<Session>& session) override;
    void OnRequest(const std::shared_ptr<Session>& session, Request request) override;
    void OnClose(const std::shared_ptr<Session>& session) override;

  private:
    void Connect(const std::shared_ptr<Session>& session, const ChatConnectCommand& command,
                 std::uint64_t requestId);
    std::string UserOf(const Session& session);

    const ChatSettings settings;
    TokenCheck tokenCheck;
    ChatHub hub;
    std::unique_ptr<ChatRelay> relay;  // after the hub, which it calls: ends first
    // The user id each authenticated connection acts as; only looked up and changed here.
    std::mutex usersMutex;
    std::unordered_map<std::uint64_t, std::string> users;
};

}  // namespace tiravel::server
