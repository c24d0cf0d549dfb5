#pragma once

#include <string_view>

#include "core/SceneNames.h"
#include "match/MatchReplay.h"

namespace tiravel {

class Engine;
class SceneManager;

// The screen that plays a recorded match: the board of the match screen, a line that says which turn it
// is and what happened, and the controls: back to the previous turn, pause and play, on to the next turn,
// and the speeds 1x, 2x and 4x.
class ReplayScene {
  public:
    static constexpr std::string_view kName = SceneNames::ReplayScene;
    static constexpr std::string_view kCanvas = "ReplayCanvas";
    static constexpr std::string_view kDirectorObject = "ReplayDirector";
    // The controls, under the canvas.
    static constexpr std::string_view kPauseButton = "Controls/Pause";
    static constexpr std::string_view kPreviousButton = "Controls/Previous";
    static constexpr std::string_view kNextButton = "Controls/Next";
    static constexpr std::string_view kStatus = "Status";

    static constexpr std::string_view kMenuButton = "Controls/Menu";

    // Registers the screen, which plays what GameManager::replayTrace and replayMatch name.
    static void Register(SceneManager& scenes);
    // Builds the screen and loads `script` into it; the director reports what it could not play.
    static ReplayDirector& Build(Engine& engine, ReplayScript script);
    static ReplayDirector* Director(Engine& engine);
};

}  // namespace tiravel
