#pragma once

#include <memory>

#include "app/LaunchOptions.h"
#include "app/SimulationBackend.h"

namespace tiravel {

class Engine;
class BackendManager;
namespace sdl {
class WindowDriver;
}

// What the window plays: the start screen and the board scene, the long-lived BackendManager, and the
// local player. Until the sign-in screen exists, the player is a guest of this device whose record (the
// initial record of a new account) lives in memory for the session, so the stake and the prizes of offline
// matches land in it as they would on the hosted backend.
class WindowGame {
  public:
    static constexpr const char* kGuestId = "LocalPlayer";
    static constexpr const char* kGuestName = "You";

    WindowGame(Engine& engine, sdl::WindowDriver& window);
    ~WindowGame();
    WindowGame(const WindowGame&) = delete;
    WindowGame& operator=(const WindowGame&) = delete;

    // Shows the start screen.
    void Start();

    SimulationBackend& record() { return record_; }

  private:
    Engine& engine_;
    SimulationBackend record_;
};

// `tiravel` without --headless: the game in a window, from the start screen to the board and back, until
// the player closes the window. Returns the process exit code.
int RunWindowApp(const LaunchOptions& options);

}  // namespace tiravel
