#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/GameTypes.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "rules/Rules.h"

namespace tiravel {

class IMatchFlow;
class LudoPawnController;
class PlayerObject;

// The Ludo game behind the match flow, on the object "GameSpecific": it lets the right dice roll, turns a
// roll into the movable pawns (with the rule of sixes), moves a pawn when the choice is forced, lets a
// computer player choose, ends a turn in which nothing can move, and replays the other clients' rolls and
// moves.
class LudoGameController : public Behaviour, public IMiniGame {
  public:
    static constexpr int kSixesForfeiting = rules::kSixesForfeiting;
    static constexpr double kFinishTurnDelay = 1.0;

    // Entry 0 is the dice at the local player's place.
    std::vector<Handle<GameObject>> dice;
    // Carries the match flow (the IMatchFlow of the board scene).
    Handle<GameObject> GameGui;
    // The pawns of the board's four places.
    std::vector<Handle<GameObject>> Pawns1;
    std::vector<Handle<GameObject>> Pawns2;
    std::vector<Handle<GameObject>> Pawns3;
    std::vector<Handle<GameObject>> Pawns4;
    Handle<GameObject> gameBoard;
    Handle<GameObject> gameBoardScaler;

    int steps = 5;
    bool nextShotPossible = false;
    int SixStepsCount = 0;
    int botCounter = 0;
    std::vector<Handle<LudoPawnController>> botPawns;

    // IMiniGame
    void setMyTurn() override;
    void setOpponentTurn() override;
    // Nothing calls it: the Ludo game has no use for it.
    void CheckShot() override;
    void BotTurn(bool first) override;
    void ReplayRoll(const DiceRollEvent& roll, int senderSeat) override;
    void ReplayMove(const PawnMoveEvent& move, int senderSeat, bool byLocalHuman) override;
    void ReplayRemove(const PawnRemoveEvent& removal, int senderSeat) override;

    void HighlightPawnsToMove(int player, int roll);
    void Unhighlight();
    void RollDiceWithDelay();
    void sendFinishTurnWithDelay();

    // The match flow, or nullptr when the board scene has none.
    IMatchFlow* gUIController() const;
    // The board of the roll whose pawns are offered to a human, while the choice is open (nullptr
    // otherwise): nothing moves on it until the chosen pawn does.
    const rules::MatchState* OfferedBoard() const { return offeredBoard_ ? &*offeredBoard_ : nullptr; }
    // A pawn moves: the board changes.
    void CloseChoice() { offeredBoard_.reset(); }
    // The pawns of Pawns1 to Pawns4, looked up once.
    const std::vector<const LudoPawnController*>& BoardPawns() const;

  protected:
    void Awake() override;
    void Start() override;

  private:
    void ChooseMove(const rules::MatchState& board, const rules::Movable& movable, int roll);
    void movePawn(LudoPawnController& pawn, bool delay);
    void EndTurnAfterDelay();
    // The next pre-drawn delay, (botCounter + 1) mod n; false when there is no usable sequence.
    bool NextBotDelay(double& seconds) const;

    // Pawns1 to Pawns4, in that order.
    void ForEachPawn(const std::function<void(LudoPawnController&)>& visit) const;
    // Events that arrive in a burst must not overtake the replay of the moves before them.
    void CompleteWalks();
    bool IsCurrentSeat(int seat) const;

    mutable std::vector<const LudoPawnController*> boardPawns_;
    std::optional<rules::MatchState> offeredBoard_;
};

}  // namespace tiravel
