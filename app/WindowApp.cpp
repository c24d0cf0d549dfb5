#include "app/WindowApp.h"

#include <iostream>
#include <random>

#include "app/BoardArt.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sdl/WindowDriver.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScene.h"

namespace tiravel {

int RunWindowApp(const LaunchOptions& options) {
    EngineOptions engineOptions;
    if (const auto settings = SettingsFileOf(options)) {
        engineOptions.settingsFile = *settings;
    }
    engineOptions.randomSeed = options.seedGiven ? options.seed : std::random_device{}();
    Engine engine(engineOptions);

    sdl::WindowOptions windowOptions;
    windowOptions.picturesFolder = UserDataFolder() / "pictures";
    sdl::WindowDriver window(engine, windowOptions);
    if (!window.ok()) {
        std::cerr << "tiravel: the window could not open: " << window.error() << "\n";
        return 1;
    }
    window.context().art().SetBoard(BoardPictureFromLayout());

    MenuScene::Register(engine.scenes());
    GameScene::Register(engine.scenes());
    engine.scenes().LoadScene(MenuScene::kName);
    window.Run();
    Log::Info("Window closed");
    return 0;
}

}  // namespace tiravel
