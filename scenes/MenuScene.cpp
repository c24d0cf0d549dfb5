#include "scenes/MenuScene.h"

#include <array>
#include <string>

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "menus/PassAndPlayChooser.h"
#include "online/BackendManager.h"
#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Widgets.h"
#include "platform/services/Application.h"
#include "scenes/GameScene.h"

namespace tiravel {
namespace {

constexpr Color kOptionIdle{255, 255, 255, 255};
constexpr Color kNoticeColor{255, 120, 100, 255};
constexpr Color kSubtleText{190, 205, 230, 255};

struct ModeChoice {
    MyGameMode mode;
    std::string_view button;
    const char* label;
    const char* description;
};

constexpr std::array<ModeChoice, 3> kModes = {{
    {MyGameMode::Classic, MenuScene::kClassicButton, "CLASSIC",
     "Bring all four pawns home. Land on a lone pawn to send it back to its yard."},
    {MyGameMode::Master, MenuScene::kMasterButton, "MASTER",
     "Two pawns of a colour pair up and block the way. Capture a pawn before you may enter home."},
    {MyGameMode::Quick, MenuScene::kQuickButton, "QUICK",
     "The first pawn home wins. Capture a pawn before you may enter home."},
}};

GameObject& Place(GameObject& object, Vec2 position, Vec2 size) {
    object.transform().anchoredPosition = position;
    object.transform().sizeDelta = size;
    return object;
}

Image& AddImage(GameObject& object, Sprite sprite, Color color) {
    auto& image = object.AddComponent<Image>();
    image.sprite = std::move(sprite);
    image.color = color;
    return image;
}

Text& AddLabel(GameObject& parent, std::string name, std::string text, int fontSize, Color color,
               Vec2 position, Vec2 size, bool bold = false) {
    GameObject& object = Place(parent.CreateChild(std::move(name)), position, size);
    auto& label = object.AddComponent<Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    label.bold = bold;
    return label;
}

Button& AddButton(GameObject& parent, std::string_view name, const char* label, Vec2 position, Vec2 size,
                  Color color, int fontSize) {
    GameObject& object = Place(parent.CreateChild(std::string(name)), position, size);
    AddImage(object, art::Button(), color);
    AddLabel(object, "Label", label, fontSize, art::kPanelText, {0, -4}, size - Vec2{24, 12}, true);
    return object.AddComponent<Button>();
}

// What the start screen does: remembers the choice, shows it, and starts the offline match.
class OfflineStartController : public Behaviour {
  public:
    Handle<GameObject> canvas;

    void ChoosePlayers(int players) {
        GameManager::Instance().type = players == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
        Refresh();
    }

    void ChooseMode(MyGameMode mode) {
        GameManager::Instance().mode = mode;
        Refresh();
    }

    // Offline play is staked at the first table's stake, whatever was chosen before.
    void PlayOffline() {
        GameManager& game = GameManager::Instance();
        const int stake = StaticStrings::bidValues.front();
        if (game.myPlayerData.GetCoins() < stake) {
            ShowNotice("You need " + std::to_string(stake) + " coins to play");
            return;
        }
        BackendManager* backend = game.backendManager.Get();
        if (backend == nullptr) {
            ShowNotice("The game is still starting, try again in a moment");
            return;
        }
        ShowNotice("");
        game.offlineMode = true;
        game.roomOwner = true;
        game.payoutCoins = stake;
        Log::Info("Offline {} players, {}", game.type == MyGameType::TwoPlayer ? 2 : 4, ToString(game.mode));
        backend->PlayofflineMode();
    }

  protected:
    void Start() override {
        GameManager& game = GameManager::Instance();
        // The start screen offers two or four players: any other kind of match left over plays four.
        if (game.type != MyGameType::TwoPlayer) {
            game.type = MyGameType::FourPlayer;
        }
        Refresh();
    }

    void Update() override {
        if (engine().input().GetKeyDown(Key::Back)) {
            if (IApplication* application = engine().services().application) {
                application->Quit();
            }
        }
        SetText("OfflinePanel/Coins",
                "Your coins: " + std::to_string(GameManager::Instance().myPlayerData.GetCoins()));
    }

  private:
    void Refresh() {
        const GameManager& game = GameManager::Instance();
        Highlight(MenuScene::kTwoPlayersButton, game.type == MyGameType::TwoPlayer);
        Highlight(MenuScene::kFourPlayersButton, game.type != MyGameType::TwoPlayer);
        for (const ModeChoice& choice : kModes) {
            Highlight(choice.button, game.mode == choice.mode);
            if (game.mode == choice.mode) {
                SetText("OfflinePanel/ModeInfo", choice.description);
            }
        }
    }

    void Highlight(std::string_view path, bool selected) {
        GameObject* button = canvas ? canvas->Find(path) : nullptr;
        if (button == nullptr) {
            return;
        }
        button->GetComponent<Image>()->color = selected ? art::kAccent : kOptionIdle;
        if (auto* label = button->GetComponentInChildren<Text>(true)) {
            label->color = selected ? art::kLightText : art::kPanelText;
        }
    }

    void SetText(std::string_view path, const std::string& text) {
        if (GameObject* object = canvas ? canvas->Find(path) : nullptr) {
            if (auto* label = object->GetComponent<Text>(); label != nullptr && label->text != text) {
                label->text = text;
            }
        }
    }

    void ShowNotice(const std::string& text) { SetText(MenuScene::kNotice, text); }

    static const char* ToString(MyGameMode mode) {
        switch (mode) {
            case MyGameMode::Master:
                return "Master";
            case MyGameMode::Quick:
                return "Quick";
            case MyGameMode::Classic:
                break;
        }
        return "Classic";
    }
};

void BuildDecoration(GameObject& canvas) {
    GameObject& row = Place(canvas.CreateChild("Pawns"), {0, -430}, {600, 140});
    for (int slot = 0; slot < art::kSlotCount; ++slot) {
        const float x = -270.0f + 120.0f * static_cast<float>(slot) + (slot >= 2 ? 180.0f : 0.0f);
        AddImage(Place(row.CreateChild("Pawn"), {x, 0}, {120, 120}), art::Pawn(slot), Color::White());
    }
    AddImage(Place(row.CreateChild("Dice"), {0, 0}, {140, 140}), art::DiceFace(6), Color::White());
}

void BuildOptions(GameObject& canvas, OfflineStartController& controller) {
    GameObject& panel = Place(canvas.CreateChild("OfflinePanel"), {0, 170}, {960, 960});
    AddImage(panel, art::Panel(), art::kPanel);
    AddLabel(panel, "Title", "Play offline against the computer", 46, art::kPanelText, {0, -400}, {880, 80},
             true);

    AddLabel(panel, "PlayersLabel", "Players", 40, art::kPanelText, {0, -300}, {880, 60});
    AddButton(panel, "TwoPlayers", "2 PLAYERS", {-225, -200}, {410, 130}, kOptionIdle, 48)
        .onClick.AddListener([&controller] { controller.ChoosePlayers(2); });
    AddButton(panel, "FourPlayers", "4 PLAYERS", {225, -200}, {410, 130}, kOptionIdle, 48)
        .onClick.AddListener([&controller] { controller.ChoosePlayers(4); });

    AddLabel(panel, "ModeLabel", "Mode", 40, art::kPanelText, {0, -70}, {880, 60});
    float x = -300;
    for (const ModeChoice& choice : kModes) {
        const std::string name(choice.button.substr(choice.button.rfind('/') + 1));
        const MyGameMode mode = choice.mode;
        AddButton(panel, name, choice.label, {x, 30}, {280, 120}, kOptionIdle, 40)
            .onClick.AddListener([&controller, mode] { controller.ChooseMode(mode); });
        x += 300;
    }
    AddLabel(panel, "ModeInfo", "", 36, art::kPanelText, {0, 180}, {860, 130});

    GameObject& stake = Place(panel.CreateChild("Stake"), {0, 310}, {880, 70});
    AddImage(Place(stake.CreateChild("Coin"), {-250, 0}, {64, 64}), art::Coin(), Color::White());
    AddLabel(stake, "Amount", "Stake " + std::to_string(StaticStrings::bidValues.front()) + " coins", 40,
             art::kPanelText, {40, 0}, {500, 70}, true);
    AddLabel(panel, "Coins", "", 34, Color{110, 116, 128, 255}, {0, 390}, {880, 60});
}

}  // namespace

void MenuScene::Register(SceneManager& scenes) {
    scenes.Register(std::string(kName), &MenuScene::Build);
}

void MenuScene::Build(Engine& engine) {
    // The computer seats of the match this screen starts take their pictures from the shared holder.
    GameScene::EnsureSharedPictures(engine);
    GameObject& canvas = Place(engine.CreateObject(std::string(kCanvas)), {0, 0}, kReferenceLayout);
    AddImage(canvas, Sprite{}, art::kBackground);
    auto& controller = canvas.AddComponent<OfflineStartController>();
    controller.canvas = &canvas;

    AddLabel(canvas, "Title", "TIRAVEL", 150, art::kLightText, {0, -760}, {1000, 180}, true);
    AddLabel(canvas, "Subtitle", "Ludo for two to four players", 44, kSubtleText, {0, -640}, {1000, 70});
    BuildDecoration(canvas);
    BuildOptions(canvas, controller);

    AddLabel(canvas, "Notice", "", 38, kNoticeColor, {0, 720}, {1000, 70}, true);
    GameObject& play = Place(canvas.CreateChild("PlayButton"), {-200, 830}, {560, 170});
    AddImage(play, art::Button(), art::kConfirm);
    AddLabel(play, "Label", "PLAY", 72, art::kLightText, {0, -6}, {520, 140}, true);
    play.AddComponent<Button>().onClick.AddListener([&controller] { controller.PlayOffline(); });

    // Pass-and-play plays in the mode chosen above; the chooser is a window of its own over the screen.
    PassAndPlayChooser& chooser = PassAndPlayChooser::Build(canvas);
    GameObject& together = Place(canvas.CreateChild(std::string(kPassAndPlayButton)), {300, 830}, {400, 170});
    AddImage(together, art::Button(), art::kAccent);
    AddLabel(together, "Label", "PASS & PLAY", 48, art::kLightText, {0, -6}, {370, 140}, true);
    together.AddComponent<Button>().onClick.AddListener(
        [&chooser] { chooser.Open(GameManager::Instance().nameMy); });
}

}  // namespace tiravel
