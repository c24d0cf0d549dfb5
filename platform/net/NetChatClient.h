#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/MainThreadDispatcher.h"
#include "platform/Object.h"
#include "platform/net/RpcConnection.h"
#include "platform/services/ChatClient.h"

namespace tiravel::net {

// Presence and private messages of tiravel-server (/chat of docs/protocol.md). What arrives waits until
// the next Service(), which hands it to the listener in arrival order. A lost or refused connection is
// reported through OnDisconnected; Disconnect() itself ends quietly (the caller knows), so a listener
// that reconnects on OnDisconnected does not undo a deliberate disconnection.
class NetChatClient final : public Object, public IChatClient {
  public:
    NetChatClient(NetworkThread& thread, MainThreadDispatcher& dispatcher, ClientSettings settings,
                  IChatListener& listener);
    ~NetChatClient() override;

    bool Connect(const std::string& appId, const std::string& appVersion, const ChatAuth& auth) override;
    void Service() override;
    void Disconnect() override;
    // These need a connection the service has accepted (after OnConnected); before it they return false.
    bool Subscribe(const std::vector<std::string>& channels) override;
    bool SetOnlineStatus(int status) override;
    bool AddFriends(const std::vector<std::string>& userIds) override;
    bool RemoveFriends(const std::vector<std::string>& userIds) override;
    bool SendPrivateMessage(const std::string& target, const std::string& message) override;

  private:
    using Delivery = std::function<void(IChatListener&)>;

    void Queue(Delivery delivery) { arrived_.push_back(std::move(delivery)); }
    void OnPush(const std::string& push, const nlohmann::json& data);
    void Lost(const RpcError& cause);
    // Sends a request whose refusal is only worth a debug line.
    bool RequestReported(std::string_view op, nlohmann::json args);
    void ReportFailure(std::string_view op, const RpcError& error);

    NetworkThread& thread_;
    MainThreadDispatcher& dispatcher_;
    ClientSettings settings_;
    IChatListener& listener_;
    std::shared_ptr<RpcConnection> connection_;
    bool connected_ = false;
    std::vector<Delivery> arrived_;
};

}  // namespace tiravel::net
