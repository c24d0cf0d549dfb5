/*
 * Handles the dice of a refereed room between the local player, the room's server and the final
 * check. ForRoom builds the object from the room's properties, and it listens to the room for as
 * long as it lives. The local nonce and roll requests go out as events, and announced rolls are
 * recorded in dice_ in their order. The match result then brings the seed those rolls are checked
 * against. superDiceAsked_ ties a requested super dice to its announcement or its refusal.
 */
#include "match/RefereedMatch.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "ludo/GamePowerPlay.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "match/LockstepChecker.h"
#include "online/BackendManager.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"
#include "wire/WireNames.h"

namespace tiravel {

namespace {

namespace key = wire::RoomProperty;

std::string TextProperty(const RoomProperties& properties, std::string_view name) {
    const auto found = properties.find(std::string(name));
    // A property that is missing and one that holds something other than text both read as empty,
    // which ForRoom tests for.
    const auto* text = found == properties.end() ? nullptr : std::get_if<std::string>(&found->second);
    return text == nullptr ? std::string() : *text;
}

// The server spent one of the local player's super dice for this roll.
void CountSuperDiceSpent() {
    MyPlayerData& record = GameManager::Instance().myPlayerData;
    // Lowers the count in the local record without waiting for the server's own values: 3 becomes
    // 2, and 0 stays 0.
    record.ApplyServerValues(
        {{std::string(MyPlayerData::SuperSixKey), std::to_string(std::max(0, record.GetSuperSix() - 1))}});
    if (GamePowerPlay* panel = GamePowerPlay::Instance()) {
        panel->SuperDice();
    }
}

}  // namespace

bool RefereedMatch::IsRefereedRoom(const RoomProperties& properties) {
    // Either property alone marks the room as refereed.
    return properties.contains(std::string(key::kMatchFilter)) ||
           properties.contains(std::string(key::kPrivateStake));
}

std::unique_ptr<RefereedMatch> RefereedMatch::ForRoom(GameGUIController& flow, IRealtimeClient* realtime,
                                                      int localSeat) {
    if (realtime == nullptr || !realtime->InRoom()) {
        return nullptr;
    }
    const RoomProperties properties = realtime->RoomCustomProperties();
    if (!IsRefereedRoom(properties)) {
        return nullptr;
    }
    RefereedDice dice(TextProperty(properties, key::kMatchId), TextProperty(properties, key::kDiceCommitment),
                      localSeat);
    // Only logged: the match is still made, so its rolls can be requested and recorded.
    if (dice.matchId().empty() || dice.commitment().empty()) {
        Log::Error("The refereed room {} has no match id or dice commitment: its dice cannot be checked",
                   realtime->RoomName());
    }
    return std::make_unique<RefereedMatch>(flow, *realtime, std::move(dice));
}

RefereedMatch::RefereedMatch(GameGUIController& flow, IRealtimeClient& realtime, RefereedDice dice)
    : flow_(flow), realtime_(realtime), dice_(std::move(dice)) {
    // The client holds this object as a target until the destructor removes it, so the client must
    // outlive it.
    realtime_.AddCallbackTarget(*this);
}

RefereedMatch::~RefereedMatch() {
    realtime_.RemoveCallbackTarget(*this);
}

void RefereedMatch::SendNonce() {
    // One nonce for the whole match. A second would replace the one Verify looks for in the
    // revealed list.
    if (!dice_.localNonce().empty()) {
        return;
    }
    dice_.SetLocalNonce(RefereedDice::NewNonce());
    realtime_.RaiseEvent(kDiceNonceCode, dice_.localNonce());
}

void RefereedMatch::RequestRoll(int turn, int seat, std::optional<int> superDice) {
    // A super dice sends its chosen value as a roll event. An ordinary roll sends just the turn
    // and leaves the value to the server. The flag is set first, so that it is there when the
    // answer comes.
    if (superDice) {
        superDiceAsked_ = true;
        realtime_.RaiseEvent(Code(EnumGame::DiceRoll), DiceRollEvent{*superDice, seat}.Encode());
        return;
    }
    realtime_.RaiseEvent(kRollRequestCode, std::int32_t{turn});
}

std::optional<std::uint32_t> RefereedMatch::OnRollAnnounced(int seat, int value, bool computer, bool local) {
    // The flag is cleared only by a local roll. If another seat's roll is announced in between,
    // local is false, the exchange does not run and the request stays marked.
    const bool superDice = local && std::exchange(superDiceAsked_, false);
    if (superDice) {
        CountSuperDiceSpent();
    }
    // Recorded for all seats, since a roll left out would shift the numbering of those after it in
    // the final check.
    return dice_.Record({seat, value, computer, superDice});
}

void RefereedMatch::OnEventRefused(const EventRefusal& refusal) {
    Log::Warn("The server refused event {}: {} ({})", refusal.code, refusal.error, refusal.detail);
    if (refusal.error == "BoardDiffers") {
        if (auto* lockstep = flow_.gameObject().GetComponent<LockstepChecker>()) {
            lockstep->OnRefereeDiffers(refusal.detail);
        }
        // The server's board is the match's: this one is rebuilt from the record, as after a rejoin.
        if (BackendManager* backend = GameManager::Instance().backendManager.Get()) {
            backend->RepairBoard();
        }
    } else if (refusal.code == Code(EnumGame::DiceRoll) && superDiceAsked_) {
        // The super dice was not spent (none left): the roll is still due, the dice is the player's again.
        superDiceAsked_ = false;
        flow_.OfferRollAgain();
    }
}

void RefereedMatch::OnMatchResult(const MatchResultNews& result) {
    if (result_) {
        return;
    }
    // Kept before the checks, so the first result is the one that counts, even when it fails them.
    result_ = result;
    // The rolls were recorded under the id given at the start, and a result for another match says
    // nothing about them.
    if (result.matchId != dice_.matchId()) {
        TellDiceFailed("the result is for match \"" + result.matchId + "\", the dice were committed for \"" +
                       dice_.matchId() + "\"");
        return;
    }
    RefereedDice::Reveal reveal{result.seed, {}, result.superDice};
    for (const auto& nonce : result.nonces) {
        reveal.nonces.push_back({nonce.seat, nonce.nonce});
    }
    const RefereedDice::Verdict verdict = dice_.Verify(reveal);
    if (!verdict.passed) {
        TellDiceFailed(verdict.reason);
        return;
    }
    Log::Info("The {} rolls of match {} follow its revealed seed", dice_.rolls().size(), dice_.matchId());
}

void RefereedMatch::TellDiceFailed(const std::string& reason) const {
    Log::Error("The dice of match {} failed their check: {}", dice_.matchId(), reason);
    // The log line is written in any case; the player's notice needs the finish window to exist.
    if (auto* window = ui::ComponentOf<GameFinishWindowController>(flow_.GameFinishWindow)) {
        window->ShowDiceCheckFailed();
    }
}

}  // namespace tiravel
