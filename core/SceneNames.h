#pragma once

#include <string_view>

namespace tiravel {

// The names the scenes are loaded by. The scene builders register under them and the game code loads them
// by them, so both sides read the one list.
namespace SceneNames {
inline constexpr std::string_view LoginSplash = "LoginSplash";
inline constexpr std::string_view MenuScene = "MenuScene";
inline constexpr std::string_view GameScene = "GameScene";
inline constexpr std::string_view ReplayScene = "ReplayScene";
}  // namespace SceneNames

}  // namespace tiravel
