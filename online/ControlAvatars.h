#pragma once

#include <array>
#include <string>

#include "platform/AudioSource.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Text.h"

namespace tiravel {

// The matchmaking screen: the local avatar, a place per opponent seat, the private code and the owner's
// controls. It decides nothing about the match: it shows the seats BackendManager fills and frees, counts
// the filled ones in GameManager::currentPlayersCount and, on the master client, tells BackendManager when
// every seat is taken. Every scene reference may be missing (a headless run has no widgets).
class ControlAvatars : public Behaviour {
  public:
    static constexpr std::size_t kSeats = 3;

    Handle<AudioSource> playerJoin;
    Handle<AudioSource> playerLeft;
    Handle<GameObject> FailedToJoinRoomWindow;
    // What went wrong, in the join-failed window: the player is told why the table could not be had.
    Handle<Text> FailedToJoinRoomText;
    Handle<GameObject> CancelButton;
    Handle<GameObject> cancelGameButton;
    Handle<Button> startButtonPrivate;
    Handle<GameObject> RoomIDObject;
    Handle<Text> RoomIDText;
    std::array<Handle<GameObject>, kSeats> OppoProgressBar;
    std::array<Handle<GameObject>, kSeats> OppoAvatar;
    std::array<Handle<Image>, kSeats> OppoAvatarImage;
    std::array<Handle<GameObject>, kSeats> InviteToJoinButtons;
    Handle<GameObject> matchPlayersCanvas;
    Handle<GameObject> longTimeMessage;
    // A short piece of news for the waiting player (what became of a challenge), in the place of
    // longTimeMessage, for a few seconds.
    Handle<GameObject> newsMessage;
    Handle<Text> newsText;
    // Nothing sets it: the one-opponent versus animation it would start is not part of this game.
    bool foundPlayer = false;

    void reset();
    void updateRoomID(const std::string& id);
    void setCancelButton();
    void PlayerJoined(int index, const std::string& id);
    void PlayerDisconnected(int index);
    void ShowJoinFailed(const std::string& error);
    void ShareCode();
    void StartGamePrivate();
    void cancelMatching();
    void cancelGameInvoke();
    void CancelWaitingForPlayer();
    void showLongTimeMessage();
    void hideLongTimeMessage();
    // Whether the screen is up; the news shown on it for a few seconds.
    bool Showing() const;
    void ShowNews(const std::string& text);

    // The text the share sheet gets for `code`.
    static std::string ShareText(const std::string& code);
    static constexpr const char* kFetchingCode = "Fetching...";

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    static bool OwnerView();
    void LeaveRoomAndHide();
};

// Opens the matchmaking screen with the local player's avatar.
class SetMyData : public Behaviour {
  public:
    Handle<Image> avatar;
    Handle<ControlAvatars> controlAvatars;
    Handle<GameObject> backButton;

    void MatchPlayer();
    void setBackButton(bool active);
};

}  // namespace tiravel
