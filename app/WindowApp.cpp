/*
 * Runs the game in a window, from choosing a server to the exit code. RunWindowApp creates the
 * engine, finds or starts a server, connects the online services, opens the window and then hands
 * over to WindowGame, which registers the scenes and loads the first one. WindowGame also owns the
 * offline guest's record and puts it in place as the engine's backend when the player goes offline
 * or a replay starts. The locals of RunWindowApp depend on each other, so the order of their
 * declarations is also the order of teardown, reversed.
 */
#include "app/WindowApp.h"

#include <cstdlib>
#include <iostream>
#include <random>

#include "app/BoardArt.h"
#include "app/EmbeddedServer.h"
#include "app/MatchRecorder.h"
#include "app/OnlineServices.h"
#include "app/Replay.h"
#include "app/SocialLoginDialog.h"
#include "core/GameManager.h"
#include "menus/Language.h"
#include "online/BackendManager.h"
#include "platform/ArtNames.h"
#include "platform/DesktopAdvertDisplay.h"
#include "platform/DesktopStorePrompt.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "platform/sdl/WindowDriver.h"
#include "scenes/GameScene.h"
#include "scenes/LoginSplash.h"
#include "scenes/MenuScene.h"
#include "scenes/ReplayScene.h"

namespace tiravel {

WindowGame::WindowGame(Engine& engine, sdl::WindowDriver& window,
                       const std::optional<std::filesystem::path>& guestRecordFile,
                       const std::optional<std::filesystem::path>& tracesFolder, const LegalPages& legalPages)
    : engine_(engine), record_(engine.dispatcher(), kGuestId) {
    window.context().art().SetBoard(BoardPictureFromLayout());
    // The callback holds `this`, so the login scene must not call it once this object is gone.
    LoginSplash::Register(engine_.scenes(), [this](Engine&) { PlayOffline(); });
    MenuScene::Register(engine_.scenes(), legalPages);
    GameScene::Register(engine_.scenes());
    ReplayScene::Register(engine_.scenes());
    if (tracesFolder) {
        engine_.CreateObject("MatchRecorder").AddComponent<MatchRecorder>().folder = *tracesFolder;
    }
    // Without a file, or when KeepRecordIn returns false, the guest starts from a new account's
    // data instead.
    if (!guestRecordFile || !record_.KeepRecordIn(*guestRecordFile)) {
        record_.ResetRecord(MyPlayerData::InitialUserData(false));
    }
}

WindowGame::~WindowGame() {
    // Cleared only if it still points at this record, which dies with this object; a backend set
    // by someone else stays.
    if (engine_.services().backend == &record_) {
        engine_.services().backend = nullptr;
    }
}

void WindowGame::Start() {
    engine_.scenes().LoadScene(LoginSplash::kName);
}

void WindowGame::PlayOffline() {
    UseOfflineGuest();
    engine_.scenes().LoadScene(MenuScene::kName);
}

void WindowGame::UseOfflineGuest() {
    GameManager& game = GameManager::Instance();
    // A sign-in still under way must not take the player online behind his back: its BackendManager goes,
    // and with it every answer it waits for.
    if (BackendManager* signingIn = game.backendManager.Get()) {
        signingIn->destroy();
    }
    // The record becomes the backend before the new BackendManager exists, and the player's data
    // is then taken from that same record.
    engine_.services().backend = &record_;
    engine_.CreateObject("BackendManager").AddComponent<BackendManager>();
    BackendManager::BackendId = kGuestId;
    game.myPlayerData = MyPlayerData(record_.record(), false);
    game.nameMy = Language::Tr(kGuestNameKey);
    game.avatarMy = art::Avatar(0);
}

void WindowGame::StartReplay(const std::string& trace, int match) {
    UseOfflineGuest();
    GameManager& game = GameManager::Instance();
    // The replay scene is loaded by name only, so the trace and match number are left in
    // GameManager before the load.
    game.replayTrace = trace;
    game.replayMatch = match;
    engine_.scenes().LoadScene(ReplayScene::kName);
}

namespace {

// The address to play on: --server, or the local server of this user (another window's, or our own).
std::optional<net::ServerAddress> ServerToPlayOn(const LaunchOptions& options,
                                                 std::unique_ptr<EmbeddedServer>& local) {
    // An address given with --server is final: if it does not parse, the error is printed and the
    // result is empty, with no fallback to a local server.
    if (!options.server.empty()) {
        const auto parsed = net::ParseServerAddress(options.server);
        if (!parsed.address) {
            std::cerr << "tiravel: " << parsed.error << "\n";
        }
        return parsed.address;
    }
    const auto instanceFile = EmbeddedServer::DefaultInstanceFile();
    std::optional<std::uint16_t> port = EmbeddedServer::FindRunning(instanceFile);
    if (port) {
        Log::Info("Playing on the local server of another window, port {}", *port);
    } else {
        // `local` is filled only when this process starts the server itself; the caller must keep
        // it for as long as the game plays on it.
        local = std::make_unique<EmbeddedServer>(
            EmbeddedServer::Options{options.localServerPort, UserDataFolder() / "server", instanceFile});
        port = local->Port();
    }
    return net::ParseServerAddress("ws://127.0.0.1:" + std::to_string(*port)).address;
}

bool DisplayAvailable() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        // A variable that is set but empty counts as missing. With DISPLAY="" and
        // WAYLAND_DISPLAY="wayland-0" the second one decides and the result is true.
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace

int RunWindowApp(const LaunchOptions& options) {
    EngineOptions engineOptions;
    if (const auto settings = SettingsFileOf(options)) {
        engineOptions.settingsFile = *settings;
    }
    // A seed from the options makes the engine's random numbers repeatable; otherwise each run
    // draws a new one.
    engineOptions.randomSeed = options.seedGiven ? options.seed : std::random_device{}();
    Engine engine(engineOptions);

    // Declared after the engine but before the online services, so on every return path the
    // clients are destroyed before the server they talk to, and the engine goes last.
    std::unique_ptr<EmbeddedServer> localServer;
    const auto server = ServerToPlayOn(options, localServer);
    if (!server) {
        return 2;
    }
    const auto profile = ProfileFolder(options.profile);
    auto secrets = OpenCredentialStore(options.profile, *profile);
    const SdlPictureDecoder pictures;
    OnlineServices online(engine, *server, *secrets, pictures);
    SocialLoginDialog socialLogin(engine);
    engine.services().socialLoginPrompt = &socialLogin;

    sdl::WindowOptions windowOptions;
    windowOptions.picturesFolder = UserDataFolder() / "pictures";
    // Tested before the driver is created, so a missing display gets its own message with the
    // advice to use --headless; other failures to open show up in window.ok().
    if (!DisplayAvailable()) {
        std::cerr << "tiravel: no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                     "run with --headless to play without a window\n";
        return 1;
    }
    sdl::WindowDriver window(engine, windowOptions);
    if (!window.ok()) {
        std::cerr << "tiravel: the window could not open: " << window.error()
                  << "\n(--headless runs without a window)\n";
        return 1;
    }
    // The store's dialog and the adverts of the server's stand-ins are drawn in the game's window.
    online.UseStandInViews(&DesktopStorePrompt::Install(engine), &DesktopAdvertDisplay::Install(engine));
    // The offline guest's coins and statistics outlive the program, in the profile's folder, and so do the
    // traces of the matches the window plays.
    WindowGame game(engine, window, *profile / "guest-record.json", *profile / "traces", options.legalPages);
    if (ReplayRequested(options)) {
        // Replay arguments are parsed only now, so a usage error returns 2 after the window has
        // already opened.
        const ParsedReplay replay = ParseReplayOptions(options.modeArguments);
        if (!replay.options) {
            std::cerr << "tiravel: " << replay.error << "\n";
            return 2;
        }
        game.StartReplay(replay.options->traceFile, replay.options->match);
    } else {
        game.Start();
    }
    window.Run();
    // The scene's objects go while the window, the game and the online services they hold on to still exist.
    engine.DestroyAllObjects();
    // The dialog is destroyed on return while the engine still exists, so the engine must not keep
    // a pointer to it.
    engine.services().socialLoginPrompt = nullptr;
    Log::Info("Window closed");
    return 0;
}

}  // namespace tiravel
