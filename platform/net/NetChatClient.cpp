/*
 * Turns chat operations into requests on one connection, and turns replies and pushes into
 * deliveries for the listener. Deliveries are queued, and the listener hears them only when the
 * owner calls Service. Connect comes first: until its reply has arrived without an error, the
 * other requests return false and send nothing. A lost connection puts the client back in that
 * state until Connect is called again.
 */
#include "platform/net/NetChatClient.h"

#include <spdlog/spdlog.h>

#include "wire/WireNames.h"

namespace tiravel::net {

using nlohmann::json;

NetChatClient::NetChatClient(NetworkThread& thread, MainThreadDispatcher& dispatcher, ClientSettings settings,
                             IChatListener& listener)
    : thread_(thread), dispatcher_(dispatcher), settings_(std::move(settings)), listener_(listener) {}

// The connection's callbacks hold a plain `this`, so it is closed before the members they use go
// away.
NetChatClient::~NetChatClient() {
    if (connection_) {
        connection_->Close();
    }
}

bool NetChatClient::Connect(const std::string& appId, const std::string& appVersion, const ChatAuth& auth) {
    // Drops any earlier connection and clears connected_, so nothing can be sent on the new one
    // before its own reply.
    Disconnect();
    RpcConnection::Listener listener{
        [this](const std::string& push, const json& data) { OnPush(push, data); },
        [this](const RpcError& cause) { Lost(cause); },
    };
    connection_ = RpcConnection::Create(thread_, dispatcher_, settings_, std::string(wire::kChatPath), id(),
                                        std::move(listener));
    json args = {{"appId", appId},
                 {"appVersion", appVersion},
                 {"userId", auth.userId},
                 {"auth", {{"username", auth.username}, {"Token", auth.token}}}};
    connection_->Request(wire::ChatOp::kConnect, std::move(args), [this](const RpcReply& reply) {
        if (reply.error) {
            Lost(*reply.error);
            return;
        }
        // Requests are accepted from here on, even before Service has told the listener
        // OnConnected.
        connected_ = true;
        Queue([](IChatListener& listener) { listener.OnConnected(); });
    });
    // True means only that the attempt was started; a refusal comes later as OnDisconnected.
    return true;
}

// Reached both when an open connection ends and when the connect request fails, so the listener
// can get OnDisconnected without an OnConnected before it. The reason is copied into the delivery
// because `cause` is only borrowed for this call.
void NetChatClient::Lost(const RpcError& cause) {
    spdlog::info("chat connection ended: {} ({})", cause.name, cause.message);
    if (connection_) {
        connection_->Close();
        connection_.reset();
    }
    connected_ = false;
    const std::string reason = cause.name + ": " + cause.message;
    Queue([reason](IChatListener& listener) {
        listener.DebugReturn(reason);
        listener.OnDisconnected();
    });
}

void NetChatClient::Service() {
    std::vector<Delivery> ready;
    // Swapping first leaves arrived_ empty, so a listener that calls back into the client cannot
    // disturb the loop; what it causes to be queued waits for the next Service.
    ready.swap(arrived_);
    for (const Delivery& delivery : ready) {
        delivery(listener_);
    }
}

// Queues no OnDisconnected itself and leaves arrived_ alone, so deliveries already waiting still
// reach the listener at the next Service.
void NetChatClient::Disconnect() {
    if (connection_) {
        connection_->Close();
        connection_.reset();
    }
    connected_ = false;
}

bool NetChatClient::Subscribe(const std::vector<std::string>& channels) {
    if (!connected_) {
        return false;
    }
    connection_->Request(
        wire::ChatOp::kSubscribe, {{"channels", channels}}, [this, channels](const RpcReply& reply) {
            // Starts with every requested channel refused, so a failed request still answers
            // OnSubscribed, with one false per channel.
            std::vector<bool> results(channels.size(), false);
            std::vector<std::string> names = channels;
            if (reply.error) {
                spdlog::warn("chat subscribe failed: {} ({})", reply.error->name, reply.error->message);
            } else {
                try {
                    names = reply.result.at("channels").get<std::vector<std::string>>();
                    results = reply.result.at("results").get<std::vector<bool>>();
                } catch (const json::exception& error) {
                    spdlog::warn("chat subscribe answer could not be read: {}", error.what());
                    // `names` may already hold the reply's list when reading "results" throws, so
                    // the results are sized again to match: three names give three times false.
                    results.assign(names.size(), false);
                }
            }
            Queue([names, results](IChatListener& listener) { listener.OnSubscribed(names, results); });
        });
    return true;
}

// Shared path of the requests whose success is not announced: only a failure reaches the listener,
// as a DebugReturn line. `op` is copied into the callback because the view may not outlive this
// call.
bool NetChatClient::RequestReported(std::string_view op, json args) {
    if (!connected_) {
        return false;
    }
    connection_->Request(op, std::move(args), [this, op = std::string(op)](const RpcReply& reply) {
        if (reply.error) {
            ReportFailure(op, *reply.error);
        }
    });
    return true;
}

void NetChatClient::ReportFailure(std::string_view op, const RpcError& error) {
    const std::string line =
        "chat " + std::string(op) + " failed: " + error.name + " (" + error.message + ")";
    spdlog::warn("{}", line);
    Queue([line](IChatListener& listener) { listener.DebugReturn(line); });
}

bool NetChatClient::SetOnlineStatus(int status) {
    return RequestReported(wire::ChatOp::kSetStatus, {{"status", status}});
}

bool NetChatClient::AddFriends(const std::vector<std::string>& userIds) {
    return RequestReported(wire::ChatOp::kAddFriends, {{"userIds", userIds}});
}

bool NetChatClient::RemoveFriends(const std::vector<std::string>& userIds) {
    return RequestReported(wire::ChatOp::kRemoveFriends, {{"userIds", userIds}});
}

bool NetChatClient::SendPrivateMessage(const std::string& target, const std::string& message) {
    if (!connected_) {
        return false;
    }
    connection_->Request(wire::ChatOp::kSendPrivateMessage, {{"target", target}, {"message", message}},
                         [this, target](const RpcReply& reply) {
                             if (reply.error) {
                                 ReportFailure(wire::ChatOp::kSendPrivateMessage, *reply.error);
                                 return;
                             }
                             // value() throws on anything but an object, hence the check before
                             // it; a reply without the flag counts as not delivered.
                             const bool delivered =
                                 reply.result.is_object() && reply.result.value("delivered", false);
                             Queue([target, delivered](IChatListener& listener) {
                                 listener.OnPrivateMessageDelivered(target, delivered);
                             });
                         });
    return true;
}

// Required fields are read with at(), which throws when they are missing, and queuing comes after
// all reads, so a malformed push is logged and dropped whole. A push of any other name is ignored.
void NetChatClient::OnPush(const std::string& push, const json& data) {
    try {
        if (push == wire::ChatPush::kStatusUpdate) {
            const std::string user = data.at("user").get<std::string>();
            const int status = data.at("status").get<int>();
            const bool gotMessage = data.value("gotMessage", false);
            // Indexing a const json with an absent key is not allowed, so contains() is asked
            // first. A missing or non-string message becomes empty text, and the status is still
            // delivered.
            const json& message = data.contains("message") ? data["message"] : json();
            const std::string text = message.is_string() ? message.get<std::string>() : std::string();
            Queue([user, status, gotMessage, text](IChatListener& listener) {
                listener.OnStatusUpdate(user, status, gotMessage, text);
            });
        } else if (push == wire::ChatPush::kPrivateMessage) {
            const std::string sender = data.at("sender").get<std::string>();
            const std::string message = data.at("message").get<std::string>();
            const std::string channel = data.value("channelName", std::string());
            Queue([sender, message, channel](IChatListener& listener) {
                listener.OnPrivateMessage(sender, message, channel);
            });
        }
    } catch (const json::exception& error) {
        spdlog::warn("chat push {} could not be read: {}", push, error.what());
    }
}

}  // namespace tiravel::net
