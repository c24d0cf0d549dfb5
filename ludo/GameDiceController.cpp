#include "ludo/GameDiceController.h"

#include <optional>

#include "core/GameManager.h"
#include "core/Settings.h"
#include "core/StaticStrings.h"
#include "ludo/GamePowerPlay.h"
#include "ludo/IMatchFlow.h"
#include "ludo/LudoGameController.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"
#include "platform/services/Vibration.h"

namespace tiravel {
namespace {

constexpr int kFaces = 6;

}  // namespace

void GameDiceController::Start() {
    // A controller that is already assigned is kept; otherwise it is looked up on LudoController.
    if (!controller && LudoController) {
        controller = LudoController->GetComponent<LudoGameController>();
    }
    if (button) {
        // The button stays locked until EnableShot opens it for a turn.
        button->interactable = false;
    }
}

void GameDiceController::RollDice() {
    LudoGameController* turn = controller.Get();
    if (!isMyDice || turn == nullptr) {
        return;
    }
    turn->nextShotPossible = false;
    PauseTimers();
    if (button) {
        button->interactable = false;
    }
    Log::Info("Roll Dice");
    ui::Show(arrowObject, false);
    std::optional<int> superDice;
    GamePowerPlay* power = GamePowerPlay::Instance();
    if (power != nullptr && power->superDice) {
        superDice = power->superDiceValue;
        power->superDice = false;
    }
    IMatchFlow* flow = turn->gUIController();
    if (flow != nullptr && flow->RequestRoll(superDice)) {
        ShowRolling();  // until the server's roll comes
        return;
    }
    const int value = superDice ? *superDice : engine().random().Range(1, kFaces + 1);
    // The match flow plays and sends it; a board without one only shows it.
    if (flow == nullptr || !flow->PlayLocalRoll(value)) {
        RollDiceStart(value);
    }
    Log::Info("Value: {}", value);
}

void GameDiceController::ShowRolling() {
    PlaySound(rollSound);
    ui::Show(diceValueObject, false);
    ui::Show(diceAnim, true);
}

// Takes a value decided by the caller and raises no event; unlike RollDice it does not check
// isMyDice.
void GameDiceController::RollDiceBot(int value) {
    if (LudoGameController* turn = controller.Get()) {
        turn->nextShotPossible = false;
    }
    PauseTimers();
    if (Settings::DebugLogEnabled()) {
        Log::Info("Roll Dice bot");
    }
    steps = value;
    RollDiceStart(value);
}

void GameDiceController::RollDiceStart(int value) {
    PlaySound(rollSound);
    steps = value;
    if (LudoGameController* turn = controller.Get()) {
        turn->TakeRoll(value);
    }
    if (onRollStarted) {
        onRollStarted(value);
    }
    ui::Show(diceValueObject, false);
    Animator* animator = diceAnim ? diceAnim->GetComponent<Animator>() : nullptr;
    if (animator == nullptr || !animator->HasClip(kRollAnimation)) {
        // A dice without a roll animation shows its value on the next frame, after the roll is sent.
        Invoke("SetDiceValue", 0, [this] { SetDiceValue(); });
        return;
    }
    diceAnim->SetActive(true);
    // The dice shows its value when the roll animation ends.
    animator->Play(kRollAnimation, [self = Handle<GameDiceController>(this)] {
        if (self) {
            self->SetDiceValue();
        }
    });
}

void GameDiceController::SetDiceValue() {
    if (Settings::DebugLogEnabled()) {
        Log::Info("Set dice value called");
    }
    if (diceValueObject) {
        if (auto* face = diceValueObject->GetComponent<Image>();
            face != nullptr && steps >= 1 && steps <= kFaces) {
            face->sprite = diceValueSprites[static_cast<std::size_t>(steps - 1)];
        }
        diceValueObject->SetActive(true);
    }
    ui::Show(diceAnim, false);
    LudoGameController* turn = controller.Get();
    if (turn == nullptr) {
        return;
    }
    if (IMatchFlow* flow = turn->gUIController()) {
        flow->restartTimer();
    }
    // Another human's roll ends here: his move arrives as an event. A dice that stops after its turn has
    // passed on (a replayed roll whose turn end came with it) leaves the next seat's turn alone.
    // A computer seat of a refereed match moves as the server announces.
    const bool computerHere = CurrentSeatIsBot() && !GameManager::Instance().refereedMatch;
    if ((isMyDice || computerHere) && IsCurrentSeatsDice()) {
        turn->HighlightPawnsToMove(player, steps);
    }
}

bool GameDiceController::IsCurrentSeatsDice() const {
    const auto& current = GameManager::Instance().currentPlayer;
    // Compares object identity; without a current player the answer is false.
    return current && current->dice.Get() == &gameObject();
}

void GameDiceController::EnableShot() {
    if (CurrentSeatIsBot()) {
        if (IMiniGame* game = GameManager::Instance().miniGame.Get()) {
            game->BotTurn(false);
        }
        DisableDiceShadow();
        return;
    }
    if (engine().settings().GetInt(StaticStrings::VibrationsKey) != 1) {
        Vibrate();
    } else {
        Log::Info("Vibrations OFF");
    }
    PlaySound(myTurnSound);
    DisableDiceShadow();
    if (button) {
        button->interactable = true;
    }
    ui::Show(arrowObject, true);
    // Where to tap to roll, for a script that plays as the player would.
    const Vec2 at = gameObject().WorldPosition();
    Log::Debug("Dice ready at {:.0f},{:.0f}", at.x, at.y);
}

void GameDiceController::DisableShot() {
    EnableDiceShadow();
    if (button) {
        button->interactable = false;
    }
    ui::Show(arrowObject, false);
}

void GameDiceController::EnableDiceShadow() {
    ui::Show(notInteractable, true);
}

void GameDiceController::DisableDiceShadow() {
    ui::Show(notInteractable, false);
}

void GameDiceController::PauseTimers() const {
    if (const LudoGameController* turn = controller.Get()) {
        if (IMatchFlow* flow = turn->gUIController()) {
            flow->PauseTimers();
        }
    }
}

void GameDiceController::Vibrate() const {
    Log::Info("Vibrate");
    if (IVibration* vibration = engine().services().vibration) {
        vibration->Vibrate();
    }
}

void GameDiceController::PlaySound(const std::string& clip) const {
    if (auto* source = gameObject().GetComponent<AudioSource>()) {
        source->PlayOneShot(clip);
    }
}

bool GameDiceController::CurrentSeatIsBot() {
    const auto& current = GameManager::Instance().currentPlayer;
    return current && current->isBot;
}

}  // namespace tiravel
