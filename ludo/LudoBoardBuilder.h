#pragma once

#include <array>

#include "ludo/BoardLayout.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace tiravel {

class GamePowerPlay;
class GameDiceController;
class LudoGameController;
class LudoPathObjectController;
class LudoPawnController;

// What the builder made, by board place (0 bottom left, then clockwise).
struct LudoBoard {
    Handle<GameObject> gameSpecific;
    Handle<LudoGameController> controller;
    Handle<GameObject> board;
    Handle<GameObject> boardFrame;
    std::array<Handle<LudoPathObjectController>, BoardLayout::kSquareCount> squares;
    std::array<std::array<Handle<GameObject>, BoardLayout::kPawnsPerPlace>, BoardLayout::kPlaces> pawns;
    std::array<Handle<GameObject>, BoardLayout::kPlaces> dice;
    std::array<Handle<GameObject>, BoardLayout::kPlaces> homeLocks;
    Handle<GameObject> superDicePanel;
    Handle<GamePowerPlay> powerPlay;
};

// Builds the board's scene objects under a parent placed at the centre of the reference screen, wired to
// each other as the rules expect. The match flow then gives the pawns their seats (setPlayerIndex) and
// sets LudoGameController::GameGui. Objects and the pictures they name:
//
//   "GameSpecific"                 the LudoGameController
//   "BoardFrame"                   the rectangle the board is fitted to (gameBoardScaler)
//   "Board"                        1020 x 1020, picture "board" (gameBoard)
//     "Squares/Square<id>"         a LudoPathObjectController per square (BoardLayout ids), hidden marker
//     "HomeLock<place>"            picture "home_lock" over the place's home column, hidden until a
//                                  home-lock mode shows it
//     "Pawns/Pawn<place>_<i>"      LudoPawnController + Button, children "PawnTop" ("pawn_<place>"),
//                                  "PawnTopMultiple" ("pawn_pair_<place>") and "Highlight"
//                                  ("pawn_highlight", pulsing while shown); drawn in sibling order, the
//                                  pawns above the squares
//     "Dice<place>"                GameDiceController + Button, children "DiceValue" ("dice_<v>"),
//                                  "DiceRoll" (Animator "RollDiceAnimation", faces "dice_<v>" in turn),
//                                  "Arrow" ("dice_arrow") and "Shadow" ("dice_shadow")
//   "SuperDicePanel"               beside the board, so the screen can draw it above its own panels:
//                                  GamePowerPlay: "SuperDiceButton" ("super_dice") with "IconCount", and
//                                  "SuperDiceWindow" (SuperDice; "Title", "Value1".."Value6" as
//                                  "dice_<v>", and "Lock" ("super_dice_lock") over them)
//
// Sounds are named: "step", "capture", "home" (pawns), "dice", "myturn" (dice).
class LudoBoardBuilder {
  public:
    static LudoBoard Build(GameObject& parent);

  private:
    static void BuildSquares(GameObject& board, LudoBoard& built);
    static void BuildHomeLocks(GameObject& board, LudoBoard& built);
    static void BuildPawns(GameObject& board, LudoBoard& built);
    static GameObject& BuildPawn(GameObject& pawns, const LudoBoard& built, int place, int pawn);
    static void BuildDice(GameObject& board, LudoBoard& built);
    static GameObject& BuildOneDice(GameObject& board, const LudoBoard& built, int place);
    static void BuildSuperDicePanel(GameObject& parent, LudoBoard& built);
    static void WireController(LudoBoard& built);
};

}  // namespace tiravel
