/*
 * Builds the clients of one server and publishes their addresses in the engine's service table for
 * as long as the object lives. The constructor fills the table. The destructor makes the game let
 * go of the clients, then clears the table, and the members themselves are destroyed after that.
 * The engine is held by reference and used in the destructor, so it must outlive this object.
 */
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
                               ICredentialStore& deviceSecrets, const IPictureDecoder& pictures)
    : engine_(engine),
      server_(server),
      clients_(engine.dispatcher(), SettingsFor(server), pictures),
      credentials_(deviceSecrets, server.ToString()) {
    PlatformServices& services = engine_.services();
    services.backend = &clients_.Backend();
    services.realtime = &clients_.Realtime();
    services.social = &clients_.Social();
    services.socialLogin = &clients_.SocialLogin();
    services.pictures = &clients_.Pictures();
    services.store = &clients_.Store();
    services.adverts = &clients_.Adverts();
    services.credentials = &credentials_;
    services.chat = &chat_;
}

OnlineServices::~OnlineServices() {
    // What the game holds of these clients goes first: the chat client, the event handler, the callbacks.
    if (BackendManager* backend = GameManager::Instance().backendManager.Get()) {
        backend->ReleaseServices();
    }
    PlatformServices& services = engine_.services();
    // Another backend may have been put in the table since, so this entry is cleared only while it
    // still points to this object's client. The entries below are cleared whatever they hold.
    if (services.backend == &clients_.Backend()) {
        services.backend = nullptr;
    }
    services.realtime = nullptr;
    services.social = nullptr;
    services.socialLogin = nullptr;
    services.pictures = nullptr;
    services.store = nullptr;
    services.adverts = nullptr;
    services.credentials = nullptr;
    services.chat = nullptr;
}

void OnlineServices::UseStandInViews(IStorePrompt* storePrompt, IAdvertDisplay* advertDisplay) {
    clients_.Store().UsePrompt(storePrompt);
    clients_.Adverts().UseDisplay(advertDisplay);
}

}  // namespace tiravel
