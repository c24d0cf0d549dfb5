/*
 * Runs the shared table of realtime cases against the real server. For each player that a case
 * needs, table::Run calls a factory that connects a client and wraps it in a ServerProbe, which
 * turns the table's calls into JSON requests and the replies into table::Entry values.
 */
#include <gtest/gtest.h>

#include "tests/server/realtime/ServiceTestServer.h"
#include "tests/support/RealtimeBehaviourTable.h"

namespace tiravel::server {
namespace {

using nlohmann::json;
using testing::ServiceTestServer;
using testing::WebSocketTestClient;
namespace table = tiravel::testing::realtime_table;

json PropertiesJson(const table::Properties& properties) {
    // Starting from an object makes empty properties "{}" and not null.
    json object = json::object();
    for (const auto& [key, value] : properties) {
        // visit stores the value with the type it holds, so a number is not sent as text.
        std::visit([&, &key = key](const auto& held) { object[key] = held; }, value);
    }
    return object;
}

// A player on the server's /realtime, speaking the wire protocol.
class ServerProbe final : public table::Probe {
  public:
    explicit ServerProbe(std::unique_ptr<WebSocketTestClient> client) : client(std::move(client)) {}

    table::Entry Create(const table::Room& room) override {
        json args = {{"maxPlayers", room.maxPlayers},
                     {"isVisible", room.isVisible},
                     {"isOpen", room.isOpen},
                     {"customProperties", PropertiesJson(room.properties)}};
        // An empty name means that the case gives none, so the field is left out instead of sent
        // as "".
        if (!room.name.empty()) {
            args["name"] = room.name;
        }
        // Uses Call and not Ok, since a refusal is a result the table may expect.
        return EntryOf(client->Call("createRoom", args));
    }
    table::Entry Join(const std::string& name) override {
        return EntryOf(client->Call("joinRoom", {{"name", name}}));
    }
    table::Entry JoinRandom(const table::Properties& expected) override {
        return EntryOf(client->Call("joinRandomRoom", {{"expectedProperties", PropertiesJson(expected)}}));
    }
    void Leave() override { client->Ok("leaveRoom"); }
    void CloseAndHide() override { client->Ok("setRoomFlags", {{"isOpen", false}, {"isVisible", false}}); }

  private:
    // Success becomes code 0 with the created flag and room name; a refusal keeps the server's
    // code with false and no name.
    static table::Entry EntryOf(const json& reply) {
        if (reply.contains("error")) {
            return {reply["error"]["code"].get<int>(), false, ""};
        }
        return {0, reply["result"]["created"].get<bool>(),
                reply["result"]["room"]["name"].get<std::string>()};
    }

    std::unique_ptr<WebSocketTestClient> client;
};

TEST(RealtimeBehaviourTable, TheServerPassesEveryCase) {
    for (const table::Case& test : table::Cases()) {
        // A new server for each case, so rooms left by one cannot be joined in the next.
        ServiceTestServer server;
        table::Run(test, [&](const std::string& playerId) {
            return std::make_unique<ServerProbe>(server.ConnectRealtime(playerId));
        });
    }
}

}  // namespace
}  // namespace tiravel::server
