#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Ticks.h"
#include "menus/FortuneWheelSector.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "platform/services/GameBackend.h"

namespace tiravel {

// The fortune wheel screen. The server draws every spin (spinWheel): the screen asks, then turns the wheel
// for four seconds onto the sector the server drew and shows the prize the server paid. One spin at a
// time: the buttons stay locked from the request until the wheel has stopped. The free spin's countdown
// runs to the server's next free time, and the reminder of the next free spin is scheduled through the
// platform's local notifications.
class FortuneWheelManager : public Behaviour {
  public:
    static constexpr double kSpinSeconds = 4.0;
    static constexpr int kExtraTurnsDegrees = 1800;
    static constexpr int kReminderId = 1;

    std::vector<FortuneWheelSector> Sectors;
    int TurnCost = 300;
    int TimerMaxHours = 0;
    int TimerMaxMinutes = 0;
    int TimerMaxSeconds = 10;
    bool IsPaidTurnEnabled = true;
    bool IsFreeTurnEnabled = true;
    int _currentCoinsAmount = 1000;

    Handle<GameObject> Circle;
    Handle<Button> PaidTurnButton;
    Handle<Button> FreeTurnButton;
    Handle<GameObject> FreeTurnIndicator;
    Handle<GameObject> TimeToFreeTurnIndicator;
    Handle<GameObject> NextTurnTimerWrapper;
    Handle<Text> NextFreeTurnTimerText;
    // The words before the timer: "Free spin in" while waiting, "Free spin:" once it is ready.
    Handle<Text> NextFreeTurnCaption;
    Handle<Text> DeltaCoinsText;
    Handle<Text> CurrentCoinsText;
    // The price on the paid button.
    Handle<Text> TurnCostText;
    // Where the sectors' labels go (they stay upright and ride round with the wheel), and how far from the
    // wheel's centre.
    Handle<GameObject> sectorLabels;
    float labelRadius = 280;
    // What went wrong with the last spin, in words.
    Handle<Text> message;

    void TurnWheelButtonClick();
    void TurnWheelForFree();
    void TurnWheelForCoins();
    void TurnWheel(bool isFree);
    void RewardCoins(int awardCoins);
    void SetNextFreeTime();
    void ResetTimer();
    void ShowTurnButtons();
    void UpdateFreeTurnTimer();
    void ShowFreeTurnButton();
    void ShowPaidTurnButton();
    void EnableButton(Button& button);
    void DisableButton(Button& button);
    void EnableFreeTurnButton();
    void DisableFreeTurnButton();
    void EnablePaidTurnButton();
    void DisablePaidTurnButton();
    void HideCoinsDelta();
    void UpdateCoinsAmount();

    // Takes the prices, sectors and interval of the server's catalogue.
    void ApplyCatalogue(const EconomyCatalogue& catalogue);
    // The wheel's stop angle for sector k: it brings the sector under the pointer.
    int StopAngle(int sector) const;
    // A spin asked of the server or turning now: the buttons are locked.
    bool busy() const { return awaitingServer_ || _isStarted; }
    bool freeTurnAvailable() const { return _isFreeTurnAvailable; }
    int finalSector() const { return _finalSector; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void ShowCaption(const std::string& caption);
    Ticks Interval() const;
    Ticks Now() const;
    std::optional<Ticks> StoredLastFreeTime() const;
    void ScheduleReminder(Ticks remaining);
    void RebuildSectorLabels();
    void PlaceSectorLabels();
    void SetWheelAngle(float degrees);
    void AnimateSpin();
    void StopSpin();
    void OnSpinAnswered(bool isFree, const WalletReply& reply);
    void OnSpinRefused(const BackendError& error);
    void ApplyPendingValues();
    void ShowDelta(const std::string& text);
    void ShowCoins(int amount);
    void Say(const std::string& text);

    bool _isStarted = false;
    float _startAngle = 0;
    float _finalAngle = 0;
    double _currentLerpRotationTime = 0;
    int _previousCoinsAmount = 0;
    int _finalSector = -1;
    Ticks _nextFreeTurnTime = 0;
    int _timerRemainingHours = 0;
    int _timerRemainingMinutes = 0;
    int _timerRemainingSeconds = 0;
    bool _isFreeTurnAvailable = false;

    bool awaitingServer_ = false;
    std::map<std::string, std::string> pendingValues_;
    // The server's next free time from its last answer; before one, the stored last free time + interval.
    std::optional<Ticks> serverNextFreeTime_;
    int shownLabelsFor_ = -1;
    TimerId coinsRoutine_ = 0;
};

}  // namespace tiravel
