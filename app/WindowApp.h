#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "app/LaunchOptions.h"
#include "app/LocalGuestBackend.h"

namespace tiravel {

class Engine;
class BackendManager;
namespace sdl {
class WindowDriver;
}

// What the window plays: the sign-in scene, the start screen and the board scene, and the long-lived
// BackendManager. A signed-in player plays on the server the engine's services reach; one who chose
// "Play offline" is a guest of this device whose record (at first the record of a new account) is kept
// in the profile's folder, so the stake and the prizes of offline matches land in it, and stay.
class WindowGame {
  public:
    static constexpr const char* kGuestId = "LocalPlayer";
    // The offline guest is called "You", in the chosen language.
    static constexpr const char* kGuestNameKey = "guestName";

    // Without a file the offline guest's record lives in memory only; without a traces folder no match
    // keeps its trace. The menu's settings window opens `legalPages`.
    WindowGame(Engine& engine, sdl::WindowDriver& window,
               const std::optional<std::filesystem::path>& guestRecordFile = std::nullopt,
               const std::optional<std::filesystem::path>& tracesFolder = std::nullopt,
               const LegalPages& legalPages = {});
    ~WindowGame();
    WindowGame(const WindowGame&) = delete;
    WindowGame& operator=(const WindowGame&) = delete;

    // Shows the sign-in scene.
    void Start();
    // Shows the replay of match `match` of the trace file instead.
    void StartReplay(const std::string& trace, int match);
    // Plays on this device only, as the offline guest: the start screen.
    void PlayOffline();

    LocalGuestBackend& record() { return record_; }

  private:
    // The game plays on this device only, as the offline guest, with its record kept by `record_`.
    void UseOfflineGuest();

    Engine& engine_;
    LocalGuestBackend record_;
};

// `tiravel` without --headless: the game in a window, from the sign-in scene to the board and back, until
// the player closes the window. Without --server it plays on its own local server (or on the one another
// window of this user runs). Returns the process exit code.
int RunWindowApp(const LaunchOptions& options);

}  // namespace tiravel
