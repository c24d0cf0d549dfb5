#pragma once

namespace tiravel {

class IGameBackend;
class IRealtimeClient;
class IAdvertService;
class IStoreService;
class ISocialClient;
class IShareSheet;
class IApplication;
class IVibration;
class IClipboard;
class IUrlOpener;
class ICredentialStore;
class ISocialLoginClient;
class ISocialLoginPrompt;
class IPictureDownloader;
class IChatClientFactory;

// The hosted and platform facilities the game talks to, as the program (or a test) wired them. The
// pointers do not own; whoever sets them keeps the services alive while the engine runs.
struct PlatformServices {
    IGameBackend* backend = nullptr;
    IRealtimeClient* realtime = nullptr;
    IAdvertService* adverts = nullptr;
    IStoreService* store = nullptr;
    ISocialClient* social = nullptr;
    IShareSheet* shareSheet = nullptr;
    IApplication* application = nullptr;
    IVibration* vibration = nullptr;
    IClipboard* clipboard = nullptr;
    IUrlOpener* urlOpener = nullptr;
    // The protected store of this device's secrets for the server it plays on.
    ICredentialStore* credentials = nullptr;
    // The social network's login and graph, the provider's own login dialog, and pictures by address.
    ISocialLoginClient* socialLogin = nullptr;
    ISocialLoginPrompt* socialLoginPrompt = nullptr;
    IPictureDownloader* pictures = nullptr;
    // The chat and presence service: a new client for every connection.
    IChatClientFactory* chat = nullptr;
};

}  // namespace tiravel
