#pragma once

#include <string_view>

#include "core/SceneNames.h"
#include "core/StaticGameVariablesController.h"

namespace tiravel {

class Engine;
class GameGUIController;
class SceneManager;
template <class T>
class Handle;

// The board scene: the board with its squares, pawns and dice, the four places' panels, clocks and
// bubbles, the prize display, the chat window, the tip panel, the results window, the information window,
// the add-friend notice and the friend-request dialog, wired to the match flow and the rules.
class GameScene {
  public:
    static constexpr std::string_view kName = SceneNames::GameScene;
    // The names the scene's objects are found by.
    static constexpr std::string_view kMatchFlowObject = "GameGUI";
    // The results window's "Watch again", under GameFinishWindow.
    static constexpr std::string_view kWatchAgainButton = "WatchAgainButton";
    static constexpr std::string_view kStakeChip = "StakeChip";
    static constexpr std::string_view kAcceptedFriendWindow = "AcceptedFriendWindow";
    static constexpr std::string_view kRulesObject = "GameSpecific";
    static constexpr std::string_view kPicturesObject = StaticGameVariablesController::kObjectName;

    static void Register(SceneManager& scenes);
    static void Build(Engine& engine);
    // Makes the holder of the built-in avatar and emoji pictures unless it exists; it survives every scene.
    // The first screen of a run makes it, so that everything that picks a picture finds them.
    static void EnsureSharedPictures(Engine& engine);
    // The match flow of the loaded board scene, or nullptr; `cache` keeps it between calls.
    static GameGUIController* MatchFlow(Engine& engine, Handle<GameGUIController>& cache);
};

}  // namespace tiravel
