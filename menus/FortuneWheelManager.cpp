#include "menus/FortuneWheelManager.h"

#include <cmath>
#include <cstdio>

#include "core/GameManager.h"
#include "core/OperationReference.h"
#include "core/Settings.h"
#include "core/StaticStrings.h"
#include "menus/InitMenuScript.h"
#include "menus/Language.h"
#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/TextFields.h"
#include "platform/UiHelpers.h"
#include "platform/services/LocalNotifications.h"

namespace tiravel {
namespace {

constexpr Color kEnabledTint = Color::White();
constexpr Color kDisabledTint = Color::White().WithAlpha(128);
constexpr double kDeltaSeconds = 1.0;
// UpdateCoinsAmount multiplies the elapsed time by 2, which is 1 / 0.5, so this value and that
// factor must change together.
constexpr double kCounterSeconds = 0.5;
constexpr float kPi = 3.14159265f;

// The smoothing of the spin: slow start, fast middle, gentle landing.
float Smoothed(float t) {
    // Runs from 0 to 1 with no speed at either end: t = 0.25 gives about 0.10, and t = 0.5 gives
    // 0.5.
    return t * t * t * (t * (6 * t - 15) + 10);
}

// Shows or hides the object a component of the screen sits on.
template <class T>
void ShowOwner(const Handle<T>& component, bool visible) {
    if (T* target = component.Get()) {
        target->gameObject().SetActive(visible);
    }
}

// A free function, so that a spin's answer can reach the record even when the wheel itself is
// gone.
MyPlayerData& Record() {
    return GameManager::Instance().myPlayerData;
}

}  // namespace

void FortuneWheelManager::Awake() {
    if (Settings::DebugLogEnabled()) {
        Log::Info("Fortune wheel awake");
    }
    // The record's time (the server's) always overrides what the device kept.
    engine().settings().SetString(SettingsKeys::LastFreeTurnTimeTicks, Record().GetLastFortuneTime());
    // The counter shows the player's real balance: the one the server keeps.
    _currentCoinsAmount = Record().GetCoins();
    _previousCoinsAmount = _currentCoinsAmount;
    ShowCoins(_currentCoinsAmount);
    RebuildSectorLabels();
    if (IsFreeTurnEnabled) {
        // Sets only the due time; a spin that is already due is found by the timer in Update.
        SetNextFreeTime();
    } else {
        ui::Show(NextTurnTimerWrapper, false);
    }
}

void FortuneWheelManager::OnEnable() {
    ShowOwner(DeltaCoinsText, false);
    Say("");
    // During a paid spin the counter already has the price taken off while the record may not, so
    // it is left alone.
    if (!busy()) {
        _currentCoinsAmount = Record().GetCoins();
        _previousCoinsAmount = _currentCoinsAmount;
        ShowCoins(_currentCoinsAmount);
    }
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr) {
        return;
    }
    Handle<FortuneWheelManager> self(this);
    backend->GetCatalogue(
        [self](const EconomyCatalogue& catalogue) {
            if (FortuneWheelManager* wheel = self.Get()) {
                wheel->ApplyCatalogue(catalogue);
            }
        },
        [](const BackendError& error) { Log::Info("The wheel keeps its own prices: {}", error.message); });
}

void FortuneWheelManager::ApplyCatalogue(const EconomyCatalogue& catalogue) {
    // _finalSector and _finalAngle belong to the present list of sectors, which must therefore
    // stay until the wheel stops. A catalogue without sectors is dropped whole, price and interval
    // included.
    if (busy() || catalogue.wheelSectors.empty()) {
        return;  // the wheel keeps what it shows while it turns
    }
    TurnCost = static_cast<int>(catalogue.paidSpinCost);
    const std::int64_t interval = catalogue.freeSpinIntervalSeconds;
    // An interval of 5430 seconds becomes 1 hour, 30 minutes and 30 seconds.
    TimerMaxHours = static_cast<int>(interval / 3600);
    TimerMaxMinutes = static_cast<int>(interval % 3600 / 60);
    TimerMaxSeconds = static_cast<int>(interval % 60);
    Sectors.clear();
    for (const auto& sector : catalogue.wheelSectors) {
        FortuneWheelSector entry;
        entry.coins = sector.coins;
        entry.RewardValue = std::to_string(sector.coins);
        entry.Probability = sector.weight;
        Sectors.push_back(std::move(entry));
    }
    // The new entries have neither label nor reward callback until this call.
    RebuildSectorLabels();
    // A changed interval moves a due time reckoned on the device. One given by the server does not
    // depend on the interval and stays.
    if (IsFreeTurnEnabled && !serverNextFreeTime_) {
        SetNextFreeTime();
    }
}

// Every sector gets its label and, as its reward, the prize shown to the player.
void FortuneWheelManager::RebuildSectorLabels() {
    if (TurnCostText) {
        TurnCostText->text = std::to_string(TurnCost);
    }
    if (GameObject* labels = sectorLabels.Get()) {
        // From the last: a destroyed label leaves the list of children at once.
        for (std::size_t i = labels->childCount(); i-- > 0;) {
            engine().Destroy(&labels->GetChild(i));
        }
        for (std::size_t k = 0; k < Sectors.size(); ++k) {
            // Labels are made at the centre; PlaceSectorLabels below moves them out to their
            // sectors.
            Text& label = ui::AddLabel(*labels, "Sector" + std::to_string(k), Sectors[k].RewardValue, 50,
                                       art::kLightText, {0, 0}, {190, 70}, true);
            Sectors[k].ValueTextObject = &label.gameObject();
        }
    }
    for (FortuneWheelSector& sector : Sectors) {
        const int coins = static_cast<int>(sector.coins);
        sector.RewardCallback = [this, coins] { RewardCoins(coins); };
    }
    // The picture is chosen by the number of sectors, the same number by which the labels and stop
    // angles divide the circle.
    if (auto* image = ui::ComponentOf<Image>(Circle); image != nullptr && !Sectors.empty()) {
        image->sprite = art::Wheel(static_cast<int>(Sectors.size()));
    }
    shownLabelsFor_ = -1;
    PlaceSectorLabels();
}

// Counts in whole degrees: 8 sectors lie 45 apart, so sector 0 stops at 45 and sector 7 at 360. An
// empty wheel gives 0, which avoids a division by zero.
int FortuneWheelManager::StopAngle(int sector) const {
    const int count = static_cast<int>(Sectors.size());
    return count == 0 ? 0 : 360 / count * (sector + 1);
}

Ticks FortuneWheelManager::Interval() const {
    return (static_cast<Ticks>(TimerMaxHours) * 3600 + static_cast<Ticks>(TimerMaxMinutes) * 60 +
            TimerMaxSeconds) *
           kTicksPerSecond;
}

// The wall clock goes on while the game is closed, as the wait for a free spin must.
Ticks FortuneWheelManager::Now() const {
    return TicksAt(engine().wallClock().Now());
}

// Empty when the key is missing or its text is not a number.
std::optional<Ticks> FortuneWheelManager::StoredLastFreeTime() const {
    return ParseNumber<Ticks>(engine().settings().GetString(SettingsKeys::LastFreeTurnTimeTicks, ""));
}

void FortuneWheelManager::SetNextFreeTime() {
    if (Settings::DebugLogEnabled()) {
        Log::Info("Next free turn");
    }
    _timerRemainingHours = TimerMaxHours;
    _timerRemainingMinutes = TimerMaxMinutes;
    _timerRemainingSeconds = TimerMaxSeconds;
    // The server's time is already the due time, so the interval is added only to the device's
    // last spin: one at 10:00 with a 4-hour interval is due at 14:00. With no readable last spin a
    // full interval starts now.
    _nextFreeTurnTime =
        serverNextFreeTime_ ? *serverNextFreeTime_ : StoredLastFreeTime().value_or(Now()) + Interval();
    // Lowered even when the due time has passed; UpdateFreeTurnTimer raises it again on its next
    // pass.
    _isFreeTurnAvailable = false;
    ScheduleReminder(_nextFreeTurnTime - Now());
}

// The reminder falls due when the free spin is ready (counted from now, to the server's next free time).
void FortuneWheelManager::ScheduleReminder(Ticks remaining) {
    ILocalNotifications* notifications = engine().services().notifications;
    if (notifications != nullptr) {
        // Cancelled before the checks below, so that switching notifications off also drops a
        // waiting reminder, and a new one replaces the old.
        notifications->Cancel(kReminderId);
    }
    // The setting counts the other way round: nonzero switches reminders off, and 0, also the
    // default, leaves them on.
    if (engine().settings().GetInt(StaticStrings::NotificationsKey, 0) != 0) {
        Log::Info("Notification disabled");
        return;
    }
    if (notifications == nullptr || remaining <= 0) {
        return;
    }
    if (Settings::DebugLogEnabled()) {
        Log::Info("Start notification");
    }
    // kTicksPerSecond / 1000 is one millisecond in ticks, so the delay is passed on in whole
    // milliseconds.
    notifications->Schedule({kReminderId, remaining / (kTicksPerSecond / 1000),
                             StaticStrings::notificationTitle, StaticStrings::notificationMessage});
}

void FortuneWheelManager::ResetTimer() {
    // Only the device's copy: the server keeps its own time and decides when a free spin is due.
    engine().settings().DeleteKey(SettingsKeys::LastFreeTurnTimeTicks);
}

void FortuneWheelManager::Update() {
    // The buttons follow the flag before the timer can raise it, so a spin that falls due gets its
    // button on the next update.
    ShowTurnButtons();
    if (IsFreeTurnEnabled) {
        UpdateFreeTurnTimer();
    }
    if (_isStarted) {
        AnimateSpin();
    }
}

void FortuneWheelManager::ShowTurnButtons() {
    if (_isFreeTurnAvailable) {
        // One spin button at a time: the free one takes the paid one's place.
        ShowOwner(PaidTurnButton, false);
        ShowFreeTurnButton();
        busy() ? DisableFreeTurnButton() : EnableFreeTurnButton();
    } else if (IsPaidTurnEnabled) {
        ShowPaidTurnButton();
        // Short of coins the button still answers, with the not-enough-coins dialog.
        busy() ? DisablePaidTurnButton() : EnablePaidTurnButton();
    } else {
        // With no free spin due and paid ones switched off, the free button stays in view but
        // dimmed.
        ShowFreeTurnButton();
        DisableFreeTurnButton();
    }
}

void FortuneWheelManager::UpdateFreeTurnTimer() {
    if (_isFreeTurnAvailable) {
        return;
    }
    // Whole seconds still to wait, rounded up, so that the countdown reads 00:00:01 in its last second.
    const Ticks remaining = _nextFreeTurnTime - Now();
    const std::int64_t seconds = remaining <= 0 ? 0 : (remaining + kTicksPerSecond - 1) / kTicksPerSecond;
    if (seconds > 0) {
        _timerRemainingHours = static_cast<int>(seconds / 3600);
        _timerRemainingMinutes = static_cast<int>(seconds % 3600 / 60);
        _timerRemainingSeconds = static_cast<int>(seconds % 60);
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", _timerRemainingHours, _timerRemainingMinutes,
                      _timerRemainingSeconds);
        ui::Show(FreeTurnIndicator, false);
        ui::Show(TimeToFreeTurnIndicator, true);
        if (NextFreeTurnTimerText) {
            NextFreeTurnTimerText->text = text;
        }
        ShowCaption(Language::Tr("wheelNextFree"));
        ui::SetLabel(TimeToFreeTurnIndicator, text);
        return;
    }
    ui::Show(FreeTurnIndicator, true);
    ui::Show(TimeToFreeTurnIndicator, false);
    if (NextFreeTurnTimerText) {
        NextFreeTurnTimerText->text = Language::Tr("wheelReady");
    }
    ShowCaption(Language::Tr("wheelReadyCaption"));
    _isFreeTurnAvailable = true;
}

void FortuneWheelManager::ShowCaption(const std::string& caption) {
    if (Text* label = NextFreeTurnCaption.Get()) {
        label->text = caption;
    }
}

void FortuneWheelManager::ShowFreeTurnButton() {
    ShowOwner(FreeTurnButton, true);
}

void FortuneWheelManager::ShowPaidTurnButton() {
    ShowOwner(PaidTurnButton, true);
    ShowOwner(FreeTurnButton, false);
}

void FortuneWheelManager::EnableButton(Button& button) {
    button.interactable = true;
    if (auto* image = button.gameObject().GetComponent<Image>()) {
        // Only the alpha changes, so the image keeps its own colour.
        image->color.a = kEnabledTint.a;
    }
}

void FortuneWheelManager::DisableButton(Button& button) {
    button.interactable = false;
    if (auto* image = button.gameObject().GetComponent<Image>()) {
        image->color.a = kDisabledTint.a;
    }
}

void FortuneWheelManager::EnableFreeTurnButton() {
    if (Button* button = FreeTurnButton.Get()) {
        EnableButton(*button);
    }
}

void FortuneWheelManager::DisableFreeTurnButton() {
    if (Button* button = FreeTurnButton.Get()) {
        DisableButton(*button);
    }
}

void FortuneWheelManager::EnablePaidTurnButton() {
    if (Button* button = PaidTurnButton.Get()) {
        EnableButton(*button);
    }
}

void FortuneWheelManager::DisablePaidTurnButton() {
    if (Button* button = PaidTurnButton.Get()) {
        DisableButton(*button);
    }
}

void FortuneWheelManager::TurnWheelButtonClick() {
    if (busy()) {
        return;
    }
    // A free spin that is due is used before any coins are.
    if (_isFreeTurnAvailable) {
        TurnWheel(true);
    } else if (IsPaidTurnEnabled) {
        TurnWheelForCoins();
    }
}

void FortuneWheelManager::TurnWheelForFree() {
    if (!busy() && _isFreeTurnAvailable) {
        TurnWheel(true);
    }
}

// A paid spin is charged by the server, once, when it draws the spin.
void FortuneWheelManager::TurnWheelForCoins() {
    if (busy() || !IsPaidTurnEnabled) {
        return;
    }
    if (Record().GetCoins() < TurnCost) {
        InitMenuScript::ShowNotEnoughCoins(InitMenuScript::CoinsFor::Spin);
        return;
    }
    TurnWheel(false);
}

void FortuneWheelManager::TurnWheel(bool isFree) {
    IGameBackend* backend = engine().services().backend;
    if (busy() || Sectors.empty()) {
        return;
    }
    Log::Info("turn wheel");
    if (backend == nullptr) {
        Say(Language::Tr("wheelOffline"));
        return;
    }
    // Raised before the request, because the callbacks lower it: set afterwards, it would stay up
    // if the backend answered at once.
    awaitingServer_ = true;
    Say("");
    // Dims the button now instead of at the next update.
    ShowTurnButtons();
    Handle<FortuneWheelManager> self(this);
    backend->SpinWheel(
        isFree ? WheelSpin::Free : WheelSpin::Paid, NewOperationReference(),
        [self, isFree](const WalletReply& reply) {
            if (FortuneWheelManager* wheel = self.Get()) {
                wheel->OnSpinAnswered(isFree, reply);
            } else {
                // The spin has counted even though the screen is gone, so the new balance goes
                // straight to the record.
                Record().ApplyServerValues(reply.values);
            }
        },
        [self](const BackendError& error) {
            if (FortuneWheelManager* wheel = self.Get()) {
                wheel->OnSpinRefused(error);
            }
        });
}

// The server's new balance reaches the record when the wheel has stopped, so that the prize is not
// seen before the wheel shows it; sooner when the screen closes while the wheel turns.
void FortuneWheelManager::OnSpinAnswered(bool isFree, const WalletReply& reply) {
    awaitingServer_ = false;
    pendingValues_ = reply.values;
    // StopSpin uses this number as an index, so a wheel of 8 accepts 0 to 7 only.
    if (reply.sector < 0 || reply.sector >= static_cast<int>(Sectors.size())) {
        // A draw that cannot be shown has still changed the balance, so it is applied at once and
        // the counter follows.
        ApplyPendingValues();
        Log::Error("The server drew sector {} of a wheel of {}", reply.sector, Sectors.size());
        Say(Language::Tr("wheelFailed"));
        _currentCoinsAmount = Record().GetCoins();
        ShowCoins(_currentCoinsAmount);
        return;
    }
    _currentLerpRotationTime = 0;
    _finalSector = reply.sector;
    // The extra degrees send the wheel round before it lands. They must be full turns, a multiple
    // of 360, for it to stop at the drawn sector.
    _finalAngle = static_cast<float>(StopAngle(_finalSector) + kExtraTurnsDegrees);
    _isStarted = true;
    // The counter will run from this amount, so it is kept before a price is taken off.
    _previousCoinsAmount = _currentCoinsAmount;
    if (const auto next = ParseNumber<Ticks>(reply.nextFreeSpinTicks)) {
        serverNextFreeTime_ = *next;
    }
    if (isFree) {
        if (const auto last = reply.values.find(std::string(MyPlayerData::FortuneWheelLastFreeKey));
            last != reply.values.end()) {
            engine().settings().SetString(SettingsKeys::LastFreeTurnTimeTicks, last->second);
        }
        // Called after the server's due time and the stored last spin are updated, since it reads
        // them.
        SetNextFreeTime();
    } else {
        // Only the counter pays here, not the record: with 1000 coins and a price of 300 it drops
        // to 700 while the wheel turns.
        _currentCoinsAmount -= TurnCost;
        ShowDelta("-" + std::to_string(TurnCost));
        HideCoinsDelta();
        UpdateCoinsAmount();
    }
}

void FortuneWheelManager::OnSpinRefused(const BackendError& error) {
    awaitingServer_ = false;
    Log::Info("The wheel did not turn: {}", error.message);
    if (error.errorName == "InsufficientBalance") {
        InitMenuScript::ShowNotEnoughCoins(InitMenuScript::CoinsFor::Spin);
    } else if (error.errorName == "NotOffered") {
        Say(Language::Tr("wheelOffline"));
    } else if (error.errorName == "FreeSpinNotReady") {
        Say(Language::Tr("wheelNotReady"));
    } else {
        Say(Language::Tr("wheelFailed") + " " + error.message);
    }
}

void FortuneWheelManager::AnimateSpin() {
    _currentLerpRotationTime += engine().deltaTime();
    // The update that passes the end does no smoothing; StopSpin sets the exact final angle
    // instead.
    if (_currentLerpRotationTime > kSpinSeconds) {
        StopSpin();
        return;
    }
    const float s = Smoothed(static_cast<float>(_currentLerpRotationTime / kSpinSeconds));
    // From 90 to 1890 degrees, half the time gives s = 0.5 and an angle of 990.
    SetWheelAngle(_startAngle + (_finalAngle - _startAngle) * s);
}

void FortuneWheelManager::StopSpin() {
    _currentLerpRotationTime = kSpinSeconds;
    _isStarted = false;
    SetWheelAngle(_finalAngle);
    // 1890 becomes 90, the same position on screen. Without this, a next target of 1845 would turn
    // the wheel backwards.
    _startAngle = std::fmod(_finalAngle, 360.0f);
    // Must come before the reward, because RewardCoins reads the new balance from the record.
    ApplyPendingValues();
    if (const auto& reward = Sectors[static_cast<std::size_t>(_finalSector)].RewardCallback) {
        reward();
    }
    HideCoinsDelta();
}

void FortuneWheelManager::OnDisable() {
    // The turn itself is not cancelled: if it ends later, StopSpin finds nothing pending and only
    // shows the prize.
    ApplyPendingValues();
}

void FortuneWheelManager::ApplyPendingValues() {
    if (!pendingValues_.empty()) {
        Record().ApplyServerValues(pendingValues_);
        // Emptied so that one answer is not applied a second time over newer values.
        pendingValues_.clear();
    }
}

void FortuneWheelManager::SetWheelAngle(float degrees) {
    if (GameObject* circle = Circle.Get()) {
        circle->transform().rotation = degrees;
    }
    PlaceSectorLabels();
}

// Sector k sits at -StopAngle(k) on the wheel's face; the labels ride round with the wheel, upright.
void FortuneWheelManager::PlaceSectorLabels() {
    const float turn = Circle ? Circle->transform().rotation : 0.0f;
    for (std::size_t k = 0; k < Sectors.size(); ++k) {
        GameObject* label = Sectors[k].ValueTextObject.Get();
        if (label == nullptr) {
            continue;
        }
        const float count = static_cast<float>(Sectors.size());
        // With 8 sectors and the wheel at 90, sector 1 gets 90 - 45 * 2 = 0 degrees and its label
        // lands at (0, -labelRadius), where the drawn sector comes to rest.
        const float degrees = turn - 360.0f / count * static_cast<float>(k + 1);
        const float radians = degrees * kPi / 180.0f;
        label->transform().anchoredPosition = {labelRadius * std::sin(radians),
                                               -labelRadius * std::cos(radians)};
    }
}

// The prize the server paid: the counter and the pop-up show it; the balance is the server's.
void FortuneWheelManager::RewardCoins(int awardCoins) {
    _previousCoinsAmount = _currentCoinsAmount;
    // awardCoins feeds only the pop-up; the counter goes to the record's balance, from 700 to 1200
    // after a prize of 500.
    _currentCoinsAmount = Record().GetCoins();
    ShowDelta("+" + std::to_string(awardCoins));
    UpdateCoinsAmount();
}

void FortuneWheelManager::ShowDelta(const std::string& text) {
    if (Text* delta = DeltaCoinsText.Get()) {
        delta->text = text;
    }
    ShowOwner(DeltaCoinsText, true);
}

void FortuneWheelManager::HideCoinsDelta() {
    // Without this, the hiding planned for the price could cut the prize's pop-up short.
    CancelInvoke("HideCoinsDelta");
    Invoke("HideCoinsDelta", kDeltaSeconds, [this] { ShowOwner(DeltaCoinsText, false); });
}

void FortuneWheelManager::UpdateCoinsAmount() {
    // An earlier count is stopped first, so that two routines do not write the same counter.
    StopRoutine(coinsRoutine_);
    const double started = engine().time();
    coinsRoutine_ = StartRoutine(0, [this, started] {
        const double elapsed = engine().time() - started;
        if (elapsed >= kCounterSeconds) {
            // The last step shows the exact balance and leaves both amounts equal, so nothing
            // remains to count.
            _previousCoinsAmount = _currentCoinsAmount;
            ShowCoins(_currentCoinsAmount);
            return Wait::Done();
        }
        // From 700 to 1200, after 0.25 seconds: 700 + 500 * 0.5 = 950.
        const double shown =
            _previousCoinsAmount + (_currentCoinsAmount - _previousCoinsAmount) * (2 * elapsed);
        ShowCoins(static_cast<int>(std::floor(shown)));
        return Wait::Seconds(0);
    });
}

void FortuneWheelManager::ShowCoins(int amount) {
    if (Text* text = CurrentCoinsText.Get()) {
        text->text = std::to_string(amount);
    }
}

// An empty text clears the last message, as opening the screen and starting a spin do.
void FortuneWheelManager::Say(const std::string& text) {
    if (Text* label = message.Get()) {
        label->text = text;
    }
}

}  // namespace tiravel
