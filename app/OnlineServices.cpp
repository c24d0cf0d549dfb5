#include "app/OnlineServices.h"

#include "core/GameManager.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"

namespace tiravel {
namespace {

net::ClientSettings SettingsFor(const net::ServerAddress& server) {
    net::ClientSettings settings;
    settings.server = server;
    return settings;
}

}  // namespace

OnlineServices::OnlineServices(Engine& engine, const net::ServerAddress& server,
                               ICredentialStore& deviceSecrets)
    : engine_(engine),
      server_(server),
      backend_(thread_, engine.dispatcher(), SettingsFor(server)),
      realtime_(thread_, engine.dispatcher(), SettingsFor(server)),
      social_(thread_, engine.dispatcher(), SettingsFor(server)),
      credentials_(deviceSecrets, server.ToString()),
      chat_(thread_, engine.dispatcher(), SettingsFor(server)) {
    PlatformServices& services = engine_.services();
    services.backend = &backend_;
    services.realtime = &realtime_;
    services.social = &social_;
    services.socialLogin = &social_;
    services.credentials = &credentials_;
    services.chat = &chat_;
}

OnlineServices::~OnlineServices() {
    // The chat client is made by this object's factory and works on its network thread: it goes first.
    if (BackendManager* backend = GameManager::Instance().backendManager.Get()) {
        backend->chatClient.reset();
        GameManager::Instance().chatClient = nullptr;
    }
    PlatformServices& services = engine_.services();
    if (services.backend == &backend_) {
        services.backend = nullptr;
    }
    services.realtime = nullptr;
    services.social = nullptr;
    services.socialLogin = nullptr;
    services.credentials = nullptr;
    services.chat = nullptr;
}

}  // namespace tiravel
