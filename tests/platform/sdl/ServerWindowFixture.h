#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/EmbeddedServer.h"
#include "app/OnlineServices.h"
#include "core/GameManager.h"
#include "online/BackendManager.h"
#include "platform/CredentialStore.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "tests/platform/sdl/WindowFixture.h"

namespace tiravel::sdl::testing {

// The game in a window against a local server of its own, which keeps its data in a fresh folder that
// goes again after the test; at each of the phone sizes.
class ServerWindowTest : public GameWindowTest<::testing::TestWithParam<WindowSize>> {
  protected:
    using GameWindowTest::GameWindowTest;

    // Starts the server in a new folder named from `prefix`; it writes where it listens to `instanceFile`,
    // a path inside that folder.
    void StartServer(const std::string& prefix, const std::filesystem::path& instanceFile) {
        GameManager::ResetInstanceForTests();
        BackendManager::BackendId.clear();
        folder = FreshFolder(prefix);
        serverOptions = {0, folder / "server", folder / instanceFile};
        server.emplace(serverOptions);
        serverOptions.preferredPort = server->Port();
    }

    // The server goes away while the game runs, as after a crash; the game's clients stay.
    void TakeServerAway() { server.reset(); }
    // It comes back on the same port with the same database.
    void BringServerBack() { server.emplace(serverOptions); }

    // The game's online services on the local server.
    void ConnectToServer() {
        online.emplace(engine,
                       *net::ParseServerAddress("ws://127.0.0.1:" + std::to_string(server->Port())).address,
                       secrets, pictures);
    }

    // Once the window is closed.
    void StopServer() {
        online.reset();
        server.reset();
        GameManager::ResetInstanceForTests();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    MemoryCredentialStore secrets;
    SdlPictureDecoder pictures;
    std::optional<EmbeddedServer> server;
    EmbeddedServer::Options serverOptions;
    std::optional<OnlineServices> online;
    std::filesystem::path folder;
};

}  // namespace tiravel::sdl::testing
