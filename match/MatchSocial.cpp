/*
 * Shows what other players send during a match, as seat bubbles or a friend request dialog, and
 * carries out the local player's social requests. Seats, windows and services are all reached
 * through flow_. The only state kept here is whether a share has claimed its reward. Friend
 * requests and link shares are answered later through callbacks, so each is split into the call
 * and what follows its answer.
 */
#include "match/MatchSocial.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/Settings.h"
#include "core/StaticStrings.h"
#include "match/GameGUIController.h"
#include "match/MatchWallet.h"
#include "online/InvitationListener2.h"
#include "platform/Animator.h"
#include "platform/BoundCallback.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/ScreenshotShare.h"
#include "platform/UiHelpers.h"
#include "platform/services/GameBackend.h"

namespace tiravel {

using ui::ComponentOf;
using ui::SetLabel;
using ui::Show;

// ---- what the other players send

void MatchSocial::OnChatMessage(const ChatMessageEvent& event) {
    // The sender is matched by seat id, despite the field's name. A sender without a seat shows
    // nothing.
    for (const auto& seat : flow_.playerObjects) {
        if (seat->id == event.playerName) {
            ShowInBubble(*seat, &event.phrase, nullptr);
        }
    }
}

void MatchSocial::OnChatEmoji(const ChatEmojiEvent& event) {
    const auto& emojiSprites = flow_.emojiSprites;
    // Without this, size() - 1 below would wrap round to a huge index.
    if (emojiSprites.empty()) {
        return;
    }
    // An index beyond the pictures shows the last one.
    const auto index = std::min(static_cast<std::size_t>(event.emoji), emojiSprites.size() - 1);
    for (const auto& seat : flow_.playerObjects) {
        if (seat->id == event.playerName) {
            ShowInBubble(*seat, nullptr, &emojiSprites[index]);
        }
    }
}

// Callers pass either a phrase or an emoji and null for the other. Both parts are switched each
// time, so a new emoji hides the phrase shown before it.
void MatchSocial::ShowInBubble(const PlayerObject& seat, const std::string* phrase, const Sprite* emoji) {
    Show(seat.ChatBubbleText, phrase != nullptr);
    Show(seat.ChatbubbleImage, emoji != nullptr);
    if (phrase != nullptr) {
        SetLabel(seat.ChatBubbleText, *phrase);
    }
    if (emoji != nullptr) {
        if (auto* picture = ComponentOf<Image>(seat.ChatbubbleImage)) {
            picture->sprite = *emoji;
        }
    }
    if (auto* animator = ComponentOf<Animator>(seat.ChatBubble)) {
        animator->Play("MessageBubbleAnimation");
    }
}

void MatchSocial::OnAddFriend(const AddFriendEvent& event) {
    // Any value but 0 turns requests off. A player who never set it receives them.
    if (flow_.engine().settings().GetInt(StaticStrings::FriendsRequestesKey, 0) != 0) {
        Log::Info("Invitations OFF");
        return;
    }
    // The event names its target, and every other player drops it here.
    if (event.targetId != flow_.LocalRoomName()) {
        return;
    }
    if (auto* dialog = ComponentOf<InvitationListener2>(flow_.invitiationDialog)) {
        dialog->showInvitationDialog(event.playerName, event.displayName, "");
    }
}

// ---- what the local player asks for

void MatchSocial::AddFriend() {
    // A copy, captured by the callback below: another seat's panel may be open by the time the
    // backend answers.
    const std::string target = flow_.CurrentPlayerID;
    if (target.find("_BOT") != std::string::npos) {
        Log::Info("Add Friend - It's bot!");
        // The same window opens for a bot, a missing backend, a success and a failure. Only the
        // log tells them apart.
        Show(flow_.addedFriendWindow, true);
        return;
    }
    IGameBackend* backend = flow_.engine().services().backend;
    if (backend == nullptr) {
        Log::Error("Error adding friend: no backend is connected");
        Show(flow_.addedFriendWindow, true);
        return;
    }
    backend->AddFriend(
        target,
        BindTo(flow_,
               [target](GameGUIController& flow) {
                   // The other player is told only after the backend has accepted the request.
                   flow.RaiseEvent(
                       Code(MatchEventCode::AddFriend),
                       AddFriendEvent{flow.LocalRoomName(), GameManager::Instance().nameMy, target}.Encode());
                   Show(flow.addedFriendWindow, true);
                   Log::Info("Added friend successfully");
               }),
        BindTo(flow_, [](GameGUIController& flow, const BackendError& error) {
            Show(flow.addedFriendWindow, true);
            Log::Info("Error adding friend: {}", error.code);
        }));
}

void MatchSocial::FacebookShare() {
    Engine& engine = flow_.engine();
    // Sharing a link is offered only to players logged in through Facebook.
    if (engine.settings().GetString(SettingsKeys::LoggedType) != "Facebook") {
        return;
    }
    ISocialClient* social = engine.services().social;
    if (social == nullptr) {
        Log::Info("ShareLink Error: no social client");
        return;
    }
    social->ShareLink({StaticStrings::StorePageAddress(), StaticStrings::facebookShareLinkTitle, "", ""},
                      BindTo(flow_, &GameGUIController::ShareCallback));
}

void MatchSocial::ShareCallback(const ShareLinkResult& result) {
    if (result.cancelled || !result.error.empty()) {
        Log::Info("ShareLink Error: {}", result.error);
        return;
    }
    // Only a post that exists earns the reward, and only once per match however often the player shares.
    if (result.postId.empty()) {
        Log::Info("ShareLink Error: no post id came back");
        return;
    }
    Log::Info("{}", result.postId);
    // Tested after the post id, so a cancelled or failed share does not use up the reward.
    if (shareRewarded_) {
        return;
    }
    IGameBackend* backend = flow_.engine().services().backend;
    const MatchWallet* wallet = flow_.wallet_.get();
    // A reward needs a match played for coins, since the claim is made against the wallet's match
    // id.
    if (backend == nullptr || wallet == nullptr || !wallet->staked()) {
        Log::Info("ShareLink success; a match played without coins earns no reward");
        return;
    }
    // Set before the answer arrives, so a second share cannot claim while the first is pending. A
    // refused claim leaves it set.
    shareRewarded_ = true;
    // Captures the player's record and not this object, so a reply that comes after the match
    // screen has closed still has somewhere to go.
    backend->ClaimShareReward(
        result.postId, wallet->matchId(),
        [record = &GameManager::Instance().myPlayerData](const WalletReply& reply) {
            record->ApplyServerValues(reply.values);
            Log::Info("ShareLink success!");
        },
        [](const BackendError& error) { Log::Info("The share reward was refused: {}", error.message); });
}

void MatchSocial::ShareScreenShot() {
    // Without the screenshot component the request does nothing.
    if (auto* share = ComponentOf<ScreenshotShare>(flow_.ScreenShotController)) {
        share->CaptureAndShare(StaticStrings::ShareScreenShotText + " " + StaticStrings::StorePageAddress());
    }
}

}  // namespace tiravel
