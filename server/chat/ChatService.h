#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/Service.h"
#include "server/chat/ChatCommand.h"
#include "server/chat/ChatHub.h"
#include "server/chat/ChatSettings.h"

namespace tiravel::server {

// Checks a client's custom authentication: true when `token` was issued to `userId` for `appId`.
using ChatTokenCheck =
    std::function<bool(std::string_view token, std::string_view userId, std::string_view appId)>;

// The /chat endpoint: authenticates each connection as a user id and hands its requests to the hub.
class ChatService final : public Service {
  public:
    ChatService(boost::asio::any_io_executor executor, ChatSettings settings, ChatTokenCheck tokenCheck);

    void OnOpen(const std::shared_ptr<Session>& session) override;
    void OnRequest(const std::shared_ptr<Session>& session, Request request) override;
    void OnClose(const std::shared_ptr<Session>& session) override;

  private:
    void Connect(const std::shared_ptr<Session>& session, const ChatConnectCommand& command,
                 std::uint64_t requestId);
    std::string UserOf(const Session& session);

    const ChatSettings settings;
    ChatTokenCheck tokenCheck;
    ChatHub hub;
    // The user id each authenticated connection acts as; only looked up and changed here.
    std::mutex usersMutex;
    std::unordered_map<std::uint64_t, std::string> users;
};

}  // namespace tiravel::server
