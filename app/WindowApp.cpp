#include "app/WindowApp.h"

#include <cstdlib>
#include <iostream>
#include <random>

#include "app/BoardArt.h"
#include "app/MatchRecorder.h"
#include "app/Replay.h"
#include "core/GameManager.h"
#include "online/BackendManager.h"
#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sdl/WindowDriver.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScene.h"
#include "scenes/ReplayScene.h"

namespace tiravel {

WindowGame::WindowGame(Engine& engine, sdl::WindowDriver& window,
                       const std::optional<std::filesystem::path>& guestRecordFile,
                       const std::optional<std::filesystem::path>& tracesFolder)
    : engine_(engine), record_(engine.dispatcher(), kGuestId) {
    window.context().art().SetBoard(BoardPictureFromLayout());
    engine_.services().backend = &record_;
    MenuScene::Register(engine_.scenes());
    GameScene::Register(engine_.scenes());
    ReplayScene::Register(engine_.scenes());
    engine_.CreateObject("BackendManager").AddComponent<BackendManager>();
    if (tracesFolder) {
        engine_.CreateObject("MatchRecorder").AddComponent<MatchRecorder>().folder = *tracesFolder;
    }
    BackendManager::BackendId = kGuestId;

    if (!guestRecordFile || !record_.KeepRecordIn(*guestRecordFile)) {
        record_.ResetRecord(MyPlayerData::InitialUserData(false));
    }
    GameManager& game = GameManager::Instance();
    game.myPlayerData = MyPlayerData(record_.record(), false);
    game.nameMy = kGuestName;
    game.avatarMy = art::Avatar(0);
}

WindowGame::~WindowGame() {
    if (engine_.services().backend == &record_) {
        engine_.services().backend = nullptr;
    }
}

void WindowGame::Start() {
    engine_.scenes().LoadScene(MenuScene::kName);
}

void WindowGame::StartReplay(const std::string& trace, int match) {
    GameManager& game = GameManager::Instance();
    game.replayTrace = trace;
    game.replayMatch = match;
    engine_.scenes().LoadScene(ReplayScene::kName);
}

namespace {

bool DisplayAvailable() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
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
    engineOptions.randomSeed = options.seedGiven ? options.seed : std::random_device{}();
    Engine engine(engineOptions);

    sdl::WindowOptions windowOptions;
    windowOptions.picturesFolder = UserDataFolder() / "pictures";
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
    // The guest's coins and statistics outlive the program, in the profile's folder.
    const auto profile = ProfileFolder(options.profile);
    WindowGame game(engine, window, profile ? std::optional(*profile / "guest-record.json") : std::nullopt,
                    profile ? std::optional(*profile / "traces") : std::nullopt);
    if (ReplayRequested(options)) {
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
    Log::Info("Window closed");
    return 0;
}

}  // namespace tiravel
