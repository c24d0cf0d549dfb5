/*
 * Builds the replay screen and connects its buttons to a ReplayDirector, which does the playing.
 * Loading the scene reads a script from the trace that GameManager names, builds the board, status
 * line and controls, and only then loads the script into the director. Buttons change the
 * director, and ReplayControls reads it back on each update to repaint the pause caption and the
 * speeds. Faults from reading or loading the script are passed to the director to show.
 */
#include "scenes/ReplayScene.h"

#include <functional>
#include <string>

#include "core/GameManager.h"
#include "core/SceneNames.h"
#include "ludo/LudoBoardBuilder.h"
#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/UiHelpers.h"
#include "platform/Widgets.h"
#include "scenes/Palette.h"

namespace tiravel {
namespace {

using palette::kIdle;
using ui::Place;

// Below the board's bottom dice: the speeds, then the turn controls.
constexpr float kSpeedsY = 735;
// Positions are measured from the centre and y grows downwards. The speed buttons, 90 high, cover
// 690 to 780 and the turn controls, 110 high, cover 805 to 915, inside the canvas's lower edge at
// 960.
constexpr float kControlsY = 860;

Text& AddLabel(GameObject& parent, std::string name, std::string text, int fontSize, Color color,
               Vec2 position, Vec2 size) {
    auto& label = Place(parent.CreateChild(std::move(name)), position, size).AddComponent<Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    label.bold = true;
    return label;
}

GameObject& AddButton(GameObject& parent, std::string name, std::string caption, Vec2 position, Vec2 size,
                      std::function<void()> onClick) {
    GameObject& object = Place(parent.CreateChild(std::move(name)), position, size);
    auto& image = object.AddComponent<Image>();
    image.sprite = art::Button();
    image.color = kIdle;
    object.AddComponent<Button>().onClick.AddListener(std::move(onClick));
    // The caption is inset from the button's edges: a 300 by 110 button gets a label of 280 by 98.
    // The name "Label" matters, because SetCaption finds the text by it.
    AddLabel(object, "Label", std::move(caption), 44, art::kPanelText, {0, -4}, size - Vec2{20, 12});
    return object;
}

// Works on objects made by AddButton, which have the child this looks up.
void SetCaption(GameObject& button, const std::string& caption) {
    button.Find("Label")->GetComponent<Text>()->text = caption;
}

// Keeps the controls showing what the replay does: the pause button's caption and the chosen speed.
class ReplayControls : public Behaviour {
  public:
    Handle<ReplayDirector> director;
    Handle<GameObject> pause;
    std::array<Handle<GameObject>, 3> speeds;

  protected:
    // Reads the director instead of reacting to clicks, because a replay can also finish on its
    // own and the caption must follow.
    void Update() override {
        const ReplayDirector* replay = director.Get();
        if (replay == nullptr) {
            return;
        }
        // A finished replay shows PLAY even if it was never paused.
        SetCaption(*pause, replay->paused() || replay->finished() ? "PLAY" : "PAUSE");
        for (std::size_t i = 0; i < speeds.size(); ++i) {
            // Button i stands for speed 1 << i, so indexes 0, 1 and 2 mean 1, 2 and 4. At speed 2
            // only the middle button gets the accent colour.
            const bool chosen = replay->speed() == 1 << i;
            speeds[i]->GetComponent<Image>()->color = chosen ? art::kAccent : kIdle;
        }
    }
};

}  // namespace

void ReplayScene::Register(SceneManager& scenes) {
    scenes.Register(std::string(kName), [](Engine& engine) {
        const GameManager& game = GameManager::Instance();
        std::optional<ReplayFault> fault;
        ReplayScript script = ReplayScript::ReadFile(game.replayTrace, game.replayMatch, fault);
        ReplayDirector& director = Build(engine, std::move(script));
        // A read fault can be shown only now, since the director and its status line do not exist
        // before Build. It comes after any fault that Build itself reported.
        if (fault) {
            director.Pause(true);
            director.ShowFault(*fault);
        }
    });
}

ReplayDirector& ReplayScene::Build(Engine& engine, ReplayScript script) {
    GameObject& canvas = engine.CreateObject(std::string(kCanvas));
    Place(canvas, {0, 0}, {1080, 1920});
    auto& background = canvas.AddComponent<Image>();
    background.color = art::kBackground;
    const LudoBoard board = LudoBoardBuilder::Build(canvas);
    board.superDicePanel->SetActive(false);  // a replay spends no super dice
    GameObject& directorObject = canvas.CreateChild(std::string(kDirectorObject));
    auto& director = directorObject.AddComponent<ReplayDirector>();
    director.board = board;

    AddLabel(canvas, "Title", "REPLAY", 64, art::kLightText, {0, -820}, {900, 90});
    GameObject& status = Place(canvas.CreateChild(std::string(kStatus)), {0, -700}, {1000, 80});
    auto& statusText = status.AddComponent<Text>();
    statusText.fontSize = 38;
    statusText.color = art::kLightText;
    director.status = &status;

    GameObject& controls = Place(canvas.CreateChild("Controls"), {0, 0}, {1080, 1920});
    // The click handlers copy this handle and test it before use, so a click does nothing once the
    // director is gone.
    Handle<ReplayDirector> replay(&director);
    AddButton(controls, "Previous", "< TURN", {-340, kControlsY}, {300, 110}, [replay] {
        if (replay) {
            replay->PreviousTurn();
        }
    });
    GameObject& pause = AddButton(controls, "Pause", "PAUSE", {0, kControlsY}, {300, 110}, [replay] {
        if (replay) {
            replay->Pause(!replay->paused());
        }
    });
    AddButton(controls, "Next", "TURN >", {340, kControlsY}, {300, 110}, [replay] {
        if (replay) {
            replay->NextTurn();
        }
    });
    AddButton(controls, "Menu", "MENU", {-390, -820}, {240, 100},
              [&engine] { engine.scenes().LoadScene(SceneNames::MenuScene); });
    auto& keeper = controls.AddComponent<ReplayControls>();
    keeper.director = &director;
    keeper.pause = &pause;
    for (int i = 0; i < 3; ++i) {
        // For i = 1 this gives speed 2, the name "Speed2", the caption "2x" and x = 0. The array
        // index must stay i, because ReplayControls works out the speed from it.
        const int speed = 1 << i;
        keeper.speeds[static_cast<std::size_t>(i)] =
            &AddButton(controls, "Speed" + std::to_string(speed), std::to_string(speed) + "x",
                       {-220.0f + 220.0f * static_cast<float>(i), kSpeedsY}, {170, 90}, [replay, speed] {
                           if (replay) {
                               replay->SetSpeed(speed);
                           }
                       });
    }
    // Loading comes last, when the director already has its board and status line and can show a
    // fault at once.
    if (!director.Load(std::move(script)) && director.fault()) {
        director.ShowFault(*director.fault());
    }
    return director;
}

// Gives null when the replay canvas or its director object is not there, so callers must check the
// result.
ReplayDirector* ReplayScene::Director(Engine& engine) {
    GameObject* canvas = engine.Find(kCanvas);
    GameObject* object = canvas ? canvas->Find(kDirectorObject) : nullptr;
    return object ? object->GetComponent<ReplayDirector>() : nullptr;
}

}  // namespace tiravel
