#pragma once

#include <string>

#include "core/MatchEvents.h"
#include "platform/Sprite.h"
#include "platform/services/SocialClient.h"

namespace tiravel {

class GameGUIController;
class PlayerObject;

// The match screen's social part: the other players' chat phrases and emoji in their seats' bubbles, the
// friend requests they send, the friend request to the seat whose panel was opened, and sharing the game
// (a link, a screenshot). The match flow hands it the requests its buttons make and the events its turn
// events have checked come from the players they name.
class MatchSocial {
  public:
    explicit MatchSocial(GameGUIController& flow) : flow_(flow) {}

    void OnChatMessage(const ChatMessageEvent& event);
    void OnChatEmoji(const ChatEmojiEvent& event);
    void OnAddFriend(const AddFriendEvent& event);

    // The friend request to the seat whose panel is open (GameGUIController.CurrentPlayerID).
    void AddFriend();
    void FacebookShare();
    void ShareCallback(const ShareLinkResult& result);
    void ShareScreenShot();

  private:
    void ShowInBubble(const PlayerObject& seat, const std::string* phrase, const Sprite* emoji);

    GameGUIController& flow_;
    // A shared link pays its reward once per match.
    bool shareRewarded_ = false;
};

}  // namespace tiravel
