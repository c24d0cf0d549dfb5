/*
 * Creates the Ludo board's object tree under a given parent and returns handles to the parts
 * others need. Build follows a fixed order: the controller object comes first because pawns and
 * dice store it, the squares come before the pawns because a pawn's path is looked up among them
 * by id, and WireController comes last because it copies the finished pawn and dice lists. The
 * LudoBoard being filled is the state these steps share. Click handlers capture handles and test
 * them, so a press after the target has gone does nothing.
 */
#include "ludo/LudoBoardBuilder.h"

#include <string>

#include "ludo/GameDiceController.h"
#include "ludo/GamePowerPlay.h"
#include "ludo/HighlightFollowPawn.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "ludo/SuperDice.h"
#include "platform/Animations.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/PlayOnEnable.h"
#include "platform/Text.h"
#include "platform/UiHelpers.h"

namespace tiravel {
namespace {

constexpr double kRollSeconds = 0.5;
constexpr int kFaces = 6;
constexpr Vec2 kHighlightSize{104, 104};
constexpr const char* kHighlightPulse = "HighlightPulse";
// Here y grows downwards, as the panel at 860 lies under the board. The offset (0, -110) therefore
// puts the arrow above the dice of the bottom places 0 and 3, and BuildOneDice negates it to (0,
// 110) for the top places 1 and 2.
constexpr Vec2 kArrowOffset{0, -110};
constexpr Vec2 kArrowSize{60, 60};
// In the bar under the board, clear of the places' panels; the count stands beside the button.
constexpr Vec2 kSuperDicePanelSpot{0, 860};
constexpr Vec2 kSuperDiceButtonSize{110, 110};
// The button reaches 55 to the right of its centre and the count 35 to the left of its own, so 95
// leaves a gap of 95 - 55 - 35 = 5 between them.
constexpr Vec2 kSuperDiceCountOffset{95, 0};
constexpr Vec2 kSuperDiceCountSize{70, 60};
constexpr Vec2 kSuperDiceWindowOffset{0, -260};
constexpr Vec2 kSuperDiceWindowSize{620, 220};
constexpr float kValueButtonSpacing = 96;
constexpr Vec2 kValueButtonSize{84, 84};

// The position is the child's centre measured from the parent's, so {0, 0} with the parent's size
// covers the parent exactly.
GameObject& Child(GameObject& parent, std::string name, Vec2 position, Vec2 size) {
    return ui::Place(parent.CreateChild(std::move(name)), position, size);
}

// Pass false for a picture that lies over something pressable, or it takes the press meant for the
// object below it.
Image& Picture(GameObject& object, std::string sprite, bool catchesClicks = true) {
    Image& image = object.AddComponent<Image>();
    image.sprite.name = std::move(sprite);
    image.raycastTarget = catchesClicks;
    return image;
}

// The still face, the spinning clip and the super-dice buttons take their sprite names from here,
// so they stay in step if the pictures are renamed.
std::string DiceFace(int value) {
    return "dice_" + std::to_string(value);
}

// The rolling dice shows the faces in turn while it spins.
AnimationClip RollClip() {
    return {kRollSeconds, false, [](GameObject& rolling, float t) {
                if (auto* image = rolling.GetComponent<Image>()) {
                    // The remainder keeps the face within 1 to 6 however far t runs: t = 0.5 gives
                    // 0.5 * 6 * 3 = 9, 9 % 6 = 3 and so face 4, while t = 1 gives 18 % 6 = 0 and
                    // so face 1.
                    const int face = static_cast<int>(t * kFaces * 3) % kFaces + 1;
                    image->sprite.name = DiceFace(face);
                }
            }};
}

}  // namespace

LudoBoard LudoBoardBuilder::Build(GameObject& parent) {
    LudoBoard built;
    GameObject& specific = parent.CreateChild("GameSpecific");
    built.gameSpecific = &specific;
    built.controller = &specific.AddComponent<LudoGameController>();
    const Vec2 boardSize{BoardLayout::kBoardSize, BoardLayout::kBoardSize};
    // The frame starts at the board's own size, so the scale the controller works out in Start is
    // 1 unless the frame is resized before then.
    built.boardFrame = &Child(parent, "BoardFrame", {0, 0}, boardSize);
    GameObject& board = Child(parent, "Board", {0, 0}, boardSize);
    Picture(board, "board", false);
    built.board = &board;
    // Siblings are drawn in creation order, so this sequence also puts the pawns above the squares
    // and home locks, and the dice above the pawns.
    BuildSquares(board, built);
    BuildHomeLocks(board, built);
    BuildPawns(board, built);
    BuildDice(board, built);
    BuildSuperDicePanel(parent, built);
    WireController(built);
    return built;
}

void LudoBoardBuilder::BuildSquares(GameObject& board, LudoBoard& built) {
    GameObject& squares = Child(board, "Squares", {0, 0}, board.transform().sizeDelta);
    for (const BoardSquare& layout : BoardLayout::Squares()) {
        GameObject& object = Child(squares, "Square" + std::to_string(layout.id),
                                   BoardLayout::BoardPosition(layout.id), BoardLayout::kSquareSize);
        Picture(object, "square", false);
        auto& square = object.AddComponent<LudoPathObjectController>();
        square.squareId = layout.id;
        square.isProtectedPlace = layout.isProtected;
        // Stored by square id rather than by loop position, because BuildPawn looks up path ids
        // here. An id must lie in 0 to kSquareCount - 1 to stay inside the array.
        built.squares[static_cast<std::size_t>(layout.id)] = &square;
    }
}

void LudoBoardBuilder::BuildHomeLocks(GameObject& board, LudoBoard& built) {
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        const LayoutRect column = BoardLayout::HomeColumn(place);
        GameObject& lock = Child(board, "HomeLock" + std::to_string(place), column.centre, column.size);
        Picture(lock, "home_lock", false);
        lock.SetActive(false);
        built.homeLocks[static_cast<std::size_t>(place)] = &lock;
    }
}

void LudoBoardBuilder::BuildPawns(GameObject& board, LudoBoard& built) {
    GameObject& pawns = Child(board, "Pawns", {0, 0}, board.transform().sizeDelta);
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        for (int pawn = 0; pawn < BoardLayout::kPawnsPerPlace; ++pawn) {
            // The first index is the place and the second the pawn's number within it;
            // WireController hands the lists on in that order.
            built.pawns[static_cast<std::size_t>(place)][static_cast<std::size_t>(pawn)] =
                &BuildPawn(pawns, built, place, pawn);
        }
    }
}

GameObject& LudoBoardBuilder::BuildPawn(GameObject& pawns, const LudoBoard& built, int place, int pawn) {
    const std::string suffix = std::to_string(place);
    GameObject& object = Child(pawns, "Pawn" + suffix + "_" + std::to_string(pawn),
                               BoardLayout::YardSpot(place, pawn), BoardLayout::kPawnSize);
    object.AddComponent<AudioSource>();
    auto& controller = object.AddComponent<LudoPawnController>();
    controller.index = pawn;
    // The place stands in for the seat number until the match flow assigns one, so it need not
    // name a seat that is taking part.
    controller.playerIndex = place;
    controller.ludoController = built.controller;
    // The order of the path must be kept: its first entry has to be the start square, from which
    // the controller's PlaceOf works out the place.
    for (const int id : BoardLayout::Path(place)) {
        controller.path.emplace_back(built.squares[static_cast<std::size_t>(id)]);
    }
    // Made before the two pawn pictures, so the ring is drawn beneath them.
    GameObject& ring = Child(object, "Highlight", {0, 0}, kHighlightSize);
    Picture(ring, "pawn_highlight");
    ring.AddComponent<HighlightFollowPawn>();
    ring.AddComponent<Animator>().AddClip(kHighlightPulse, animations::HighlightPulse());
    // The pulse starts whenever the ring is activated, so showing the highlight needs no separate
    // call to the Animator.
    ring.AddComponent<PlayOnEnable>(kHighlightPulse);
    ring.SetActive(false);
    GameObject& top = Child(object, "PawnTop", {0, 0}, BoardLayout::kPawnSize);
    Picture(top, "pawn_" + suffix);
    GameObject& pair = Child(object, "PawnTopMultiple", {0, 0}, BoardLayout::kPawnSize);
    Picture(pair, "pawn_pair_" + suffix);
    pair.SetActive(false);
    controller.highlight = &ring;
    controller.pawnTop = &top;
    controller.pawnTopMultiple = &pair;
    auto& button = object.AddComponent<Button>();
    button.interactable = false;
    button.onClick.AddListener([target = Handle<LudoPawnController>(&controller)] {
        if (target) {
            target->MakeMove();
        }
    });
    return object;
}

void LudoBoardBuilder::BuildDice(GameObject& board, LudoBoard& built) {
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        built.dice[static_cast<std::size_t>(place)] = &BuildOneDice(board, built, place);
    }
}

GameObject& LudoBoardBuilder::BuildOneDice(GameObject& board, const LudoBoard& built, int place) {
    GameObject& object =
        Child(board, "Dice" + std::to_string(place), BoardLayout::DiceSpot(place), BoardLayout::kDiceSize);
    object.AddComponent<AudioSource>();
    Picture(object, "dice_frame");
    auto& dice = object.AddComponent<GameDiceController>();
    for (int value = 1; value <= kFaces; ++value) {
        // The sprites are stored from index 0, so the picture for value v is at v - 1: value 1 at
        // 0, value 6 at 5.
        dice.diceValueSprites[static_cast<std::size_t>(value - 1)].name = DiceFace(value);
    }
    GameObject& face = Child(object, "DiceValue", {0, 0}, BoardLayout::kDiceSize);
    Picture(face, DiceFace(kFaces), false);
    // Made after the still face, so the spinning picture covers it while active and uncovers it
    // when hidden again.
    GameObject& rolling = Child(object, "DiceRoll", {0, 0}, BoardLayout::kDiceSize);
    Picture(rolling, DiceFace(1), false);
    rolling.AddComponent<Animator>().AddClip(GameDiceController::kRollAnimation, RollClip());
    rolling.SetActive(false);
    GameObject& arrow =
        Child(object, "Arrow", place == 0 || place == 3 ? kArrowOffset : kArrowOffset * -1.0f, kArrowSize);
    Picture(arrow, "dice_arrow", false);
    arrow.SetActive(false);
    GameObject& shadow = Child(object, "Shadow", {0, 0}, BoardLayout::kDiceSize);
    Picture(shadow, "dice_shadow", false);
    dice.diceValueObject = &face;
    dice.diceAnim = &rolling;
    dice.arrowObject = &arrow;
    dice.notInteractable = &shadow;
    // Place 0, bottom left, is the local player's. The controller's setMyTurn falls back on this
    // dice when the current seat has none that this device rolls.
    dice.isMyDice = place == 0;
    dice.LudoController = built.gameSpecific;
    dice.controller = built.controller;
    auto& button = object.AddComponent<Button>();
    button.interactable = false;
    button.onClick.AddListener([target = Handle<GameDiceController>(&dice)] {
        if (target) {
            target->RollDice();
        }
    });
    dice.button = &button;
    return object;
}

void LudoBoardBuilder::BuildSuperDicePanel(GameObject& parent, LudoBoard& built) {
    GameObject& panel = Child(parent, "SuperDicePanel", kSuperDicePanelSpot, kSuperDiceButtonSize);
    auto& power = panel.AddComponent<GamePowerPlay>();
    GameObject& opener = Child(panel, "SuperDiceButton", {0, 0}, kSuperDiceButtonSize);
    Picture(opener, "super_dice");
    GameObject& count = Child(opener, "IconCount", kSuperDiceCountOffset, kSuperDiceCountSize);
    power.iconCount = &count.AddComponent<Text>();
    power.iconCount->color = Color::White();  // on the dark bar under the board
    power.iconCount->alignment = TextAlignment::Left;

    GameObject& window = Child(panel, "SuperDiceWindow", kSuperDiceWindowOffset, kSuperDiceWindowSize);
    window.SetActive(false);  // shown by its button
    Picture(window, "super_dice_window");
    window.AddComponent<SuperDice>();
    GameObject& title = Child(window, "Title", {0, -70}, {560, 50});
    power.titleCountText = &title.AddComponent<Text>();
    power.titleCountText->text = "SUPER DICE";
    for (int value = 1; value <= kFaces; ++value) {
        // Subtracting 3.5 centres the six buttons on the window: value 1 lies at 96 * -2.5 = -240,
        // value 3 at -48 and value 6 at 240.
        const float x = kValueButtonSpacing * (static_cast<float>(value) - 3.5f);
        GameObject& choice = Child(window, "Value" + std::to_string(value), {x, 30}, kValueButtonSize);
        Picture(choice, DiceFace(value));
        choice.AddComponent<Button>().onClick.AddListener(
            [value, target = Handle<GamePowerPlay>(&power), shown = Handle<GameObject>(&window)] {
                if (target) {
                    target->SuperDiceValue(value);
                }
                // Choosing a value also closes the window, so a second value cannot be pressed
                // without opening it again.
                if (shown) {
                    shown->SetActive(false);
                }
            });
    }
    // The lock lies over the value buttons and takes their presses while no super dice is owned.
    GameObject& lock = Child(window, "Lock", {0, 30}, {kValueButtonSpacing * kFaces, kValueButtonSize.y});
    // Catching clicks is left on, because that is what keeps a press from reaching the buttons
    // below.
    Picture(lock, "super_dice_lock");
    opener.AddComponent<Button>().onClick.AddListener([shown = Handle<GameObject>(&window)] {
        if (shown) {
            shown->SetActive(!shown->activeSelf());
        }
    });
    power.superDiceWindow = &window;
    power.superDiceLock = &lock;
    built.superDicePanel = &panel;
    built.powerPlay = &power;
}

void LudoBoardBuilder::WireController(LudoBoard& built) {
    LudoGameController& controller = *built.controller;
    controller.gameBoard = built.board;
    controller.gameBoardScaler = built.boardFrame;
    // Copied in place order, so dice.front() is the local player's dice, as setMyTurn expects.
    controller.dice.assign(built.dice.begin(), built.dice.end());
    // Pawns1 to Pawns4 stand for places 0 to 3. The table has four entries, so a board with more
    // places would need more lists here.
    std::vector<Handle<GameObject>>* places[] = {&controller.Pawns1, &controller.Pawns2, &controller.Pawns3,
                                                 &controller.Pawns4};
    for (std::size_t place = 0; place < built.pawns.size(); ++place) {
        places[place]->assign(built.pawns[place].begin(), built.pawns[place].end());
    }
}

}  // namespace tiravel
