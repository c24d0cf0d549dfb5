/*
 * Builds the board once under a bare scene and checks what other code relies on: object names and
 * paths, the links between controllers, and positions taken from BoardLayout. One driver step runs
 * before the lookups, and the game singleton is reset before and after.
 */
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "ludo/GameDiceController.h"
#include "ludo/LudoBoardBuilder.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"

namespace tiravel {
namespace {

// The match screen and the window find these objects by name and place; the rules find them wired.
TEST(LudoBoardBuilder, MakesTheObjectsTheScreenAndTheRulesLookUpWhereTheLayoutPutsThem) {
    // GameManager is shared by the whole process, so what an earlier test left in it would
    // otherwise reach this one.
    GameManager::ResetInstanceForTests();
    Engine engine;
    HeadlessDriver driver(engine);
    GameObject& scene = engine.CreateObject("GameScene");
    const LudoBoard board = LudoBoardBuilder::Build(scene);
    driver.StepOnce();

    GameObject* specific = engine.Find("GameSpecific");
    ASSERT_NE(specific, nullptr);
    EXPECT_EQ(specific->GetComponent<LudoGameController>(), board.controller.Get());
    EXPECT_EQ(GameManager::Instance().miniGame.Get(), board.controller.Get());

    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        const std::string suffix = std::to_string(place);
        GameObject* dice = board.board->Find("Dice" + suffix);
        ASSERT_NE(dice, nullptr);
        // Place 0 belongs to the local player whatever his seat number is; LudoTable::SeatPlayers
        // turns the seats to match.
        EXPECT_EQ(dice->GetComponent<GameDiceController>()->isMyDice, place == 0) << "the local place's only";
        EXPECT_EQ(dice->transform().anchoredPosition, BoardLayout::DiceSpot(place));
        for (int index = 0; index < BoardLayout::kPawnsPerPlace; ++index) {
            GameObject* object = board.board->Find("Pawns/Pawn" + suffix + "_" + std::to_string(index));
            ASSERT_NE(object, nullptr);
            const auto* pawn = object->GetComponent<LudoPawnController>();
            EXPECT_EQ(pawn->index, index);
            EXPECT_EQ(pawn->initPosition, BoardLayout::YardSpot(place, index));
            // ASSERT, not EXPECT: front and back below are only valid on a path that is not empty.
            ASSERT_EQ(pawn->PathLength(), BoardLayout::kPathLength);
            EXPECT_EQ(pawn->path.front()->squareId, BoardLayout::PathSquareId(place, 0));
            EXPECT_EQ(pawn->path.back()->squareId,
                      BoardLayout::PathSquareId(place, BoardLayout::kPathLength - 1));
            EXPECT_NE(object->Find("Highlight"), nullptr);
        }
    }
    // Expected values are read from BoardLayout, so a moved or newly protected square needs no
    // change here.
    for (const BoardSquare& layout : BoardLayout::Squares()) {
        GameObject* object = board.board->Find("Squares/Square" + std::to_string(layout.id));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetComponent<LudoPathObjectController>()->isProtectedPlace, layout.isProtected);
        EXPECT_EQ(object->transform().anchoredPosition, BoardLayout::BoardPosition(layout.id));
    }
    EXPECT_EQ(board.board->transform().localScale, (Vec2{1, 1})) << "the board fits its frame as built";
    // Drops the singleton's links to this board while the engine that owns its objects still
    // lives.
    GameManager::ResetInstanceForTests();
}

}  // namespace
}  // namespace tiravel
