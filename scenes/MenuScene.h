#pragma once

#include <string_view>

#include "core/SceneNames.h"

namespace tiravel {

class Engine;
class SceneManager;

// The start screen: the player picks two or four players and a game mode and starts an offline match
// against computer players; the results window of the match leads back here.
class MenuScene {
  public:
    static constexpr std::string_view kName = SceneNames::MenuScene;
    // The screen's root object, and the paths of its parts under it.
    static constexpr std::string_view kCanvas = "MenuCanvas";
    static constexpr std::string_view kTwoPlayersButton = "OfflinePanel/TwoPlayers";
    static constexpr std::string_view kFourPlayersButton = "OfflinePanel/FourPlayers";
    static constexpr std::string_view kClassicButton = "OfflinePanel/Classic";
    static constexpr std::string_view kMasterButton = "OfflinePanel/Master";
    static constexpr std::string_view kQuickButton = "OfflinePanel/Quick";
    static constexpr std::string_view kPlayButton = "PlayButton";
    static constexpr std::string_view kCoinsLabel = "OfflinePanel/Coins";
    static constexpr std::string_view kNotice = "Notice";

    static void Register(SceneManager& scenes);
    static void Build(Engine& engine);
};

}  // namespace tiravel
