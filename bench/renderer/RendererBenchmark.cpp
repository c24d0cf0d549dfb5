#include <benchmark/benchmark.h>

#include "app/BoardArt.h"
#include "app/LocalGuestBackend.h"
#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "match/GameGUIController.h"
#include "online/BackendManager.h"
#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Widgets.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SdlLibraries.h"
#include "scenes/GameScene.h"

namespace tiravel {
namespace {

constexpr double kFrame = 1.0 / 60;

// A four-seat offline board: sixteen pawns, four dice, the panels and the clock of the seat to play.
// Every pawn's highlight ring pulses, so an animation runs in every frame.
class BoardScene {
  public:
    BoardScene() : record_(engine_.dispatcher(), "LocalPlayer") {
        Log::Logger().set_level(spdlog::level::warn);
        GameManager::ResetInstanceForTests();
        engine_.services().backend = &record_;
        GameScene::Register(engine_.scenes());
        engine_.scenes().Register("MenuScene", [](Engine&) {});
        BackendManager& backend = engine_.CreateObject("BackendManager").AddComponent<BackendManager>();
        BackendManager::BackendId = "LocalPlayer";
        record_.ResetRecord(MyPlayerData::InitialUserData(false));
        GameManager& game = GameManager::Instance();
        game.myPlayerData = MyPlayerData(record_.record(), false);
        game.nameMy = "You";
        game.avatarMy = art::Avatar(0);
        game.type = MyGameType::FourPlayer;
        game.offlineMode = true;
        game.roomOwner = true;
        game.payoutCoins = StaticStrings::bidValues[0];
        engine_.Step(kFrame);
        backend.PlayofflineMode();
        for (int i = 0; i < 60; ++i) {
            engine_.Step(kFrame);
        }
        for (const auto& seat : game.playerObjects) {
            for (const Handle<GameObject>& pawn : seat->pawns) {
                if (GameObject* ring = pawn ? pawn->Find("Highlight") : nullptr) {
                    ring->SetActive(true);  // the ring starts its own pulse when shown
                }
            }
        }
    }
    ~BoardScene() { GameManager::ResetInstanceForTests(); }

    Engine& engine() { return engine_; }

  private:
    Engine engine_{EngineOptions{{}, 5}};
    LocalGuestBackend record_;
};

void BM_BoardFrame(benchmark::State& state) {
    sdl::SdlLibraries libraries(false);
    BoardScene scene;
    sdl::OffscreenRenderer target(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    target.context().art().SetBoard(BoardPictureFromLayout());
    target.Draw(
        scene.engine());  // paints and uploads every picture once, as the first frame in the window does
    double redrawn = 0;
    for (auto _ : state) {
        scene.engine().Step(kFrame);
        target.Draw(scene.engine());
        benchmark::DoNotOptimize(target.PixelAt(0, 0));
        redrawn += static_cast<double>(target.context().scene().redrawnPixels());
    }
    // The share of the output a frame redraws, on average.
    state.counters["redrawn"] =
        redrawn / (static_cast<double>(state.iterations()) * state.range(0) * state.range(1));
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
BENCHMARK(BM_BoardFrame)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void BM_SceneSignature(benchmark::State& state) {
    BoardScene scene;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sdl::SceneRenderer::Signature(scene.engine()));
    }
}
BENCHMARK(BM_SceneSignature)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tiravel
