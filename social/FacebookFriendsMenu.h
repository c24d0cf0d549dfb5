#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "online/AccountScreens.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/Text.h"

namespace tiravel {

class BackendManager;

// The component of a backend friend's row: whose row it is and its online indicator.
class BackendFriendScript : public Behaviour {
  public:
    std::string backendFriendID;
    Handle<Image> statusIndicator;
    Handle<Text> statusIndicatorText;
};

// Shows "Earn N coins" on its own label: the reward for inviting a friend.
class InviteRewardTextScript : public Behaviour {
  public:
    // The wording for the reward's amount; the menu scene installs the chosen language's.
    std::function<std::string(const std::string& coins)> wording = [](const std::string& coins) {
        return "Earn " + coins + " coins";
    };

  protected:
    void Start() override;
};

// On the filter field: every change of the text filters the rows of the friends window.
class FriendsFilteringScript : public Behaviour {
  protected:
    void Awake() override;
};

// The friends window of the menu: the backend friends with their name, avatar and online dot, each to
// challenge or remove, and for social sign-ins the social friends to invite; a filter field narrows the
// list by name.
class FacebookFriendsMenu : public Behaviour, public IFriendsWindow {
  public:
    // Makes one row under the list's content: "FriendName", "InviteFriendButton", "Avatar/FriendAvatar",
    // and for a backend row "DeleteFriend" and a BackendFriendScript. The scene supplies the looks.
    using RowTemplate = std::function<GameObject&(GameObject& content)>;

    static constexpr std::size_t kShortNameFrom = 14;
    static constexpr std::size_t kShortNameKeep = 12;
    static constexpr Color kOnline{0, 255, 0, 255};
    static constexpr Color kOffline{255, 0, 0, 255};

    Handle<GameObject> list;
    RowTemplate friendTemplate;
    RowTemplate friendTemplate2;
    Handle<GameObject> friendsMenu;
    Handle<InputField> filterInputField;
    Handle<BackendManager> backendManager;
    Handle<GameObject> confirmDialog;
    Handle<Text> confirmDialogText;
    Handle<Button> confirmDialogButton;
    std::vector<Handle<GameObject>> friendsObjects;
    std::vector<Sprite> playersAvatars;
    // Shown while the list loads; the line that says the list is empty or could not be loaded.
    Handle<GameObject> loading;
    Handle<Text> listMessage;
    // The texts of the player's language by key ("online", "friendsEmpty"); the scene gives the menu's.
    std::function<std::string(std::string_view)> texts = [](std::string_view key) {
        return std::string(key);
    };

    // The friends of the social friendships among the backend rows: their rows offer no removal, which
    // only the social network can do.
    std::set<std::string> socialFriendIds;
    // The friends in a running match: their rows offer WATCH in the challenge's place.
    std::set<std::string> watchableFriendIds;
    // Opens the private table's configuration, for a challenge made with no room of the player's open.
    std::function<void()> openPrivateTable;

    // A name of 14 or more characters as its first 12 and "..." (characters, not bytes).
    static std::string ShortName(const std::string& name);

    // Opens the window with its spinner and has BackendManager load the backend friends list into it.
    void LoadBackendFriends();
    // The friends list could not be loaded: the window says so.
    void FriendsListFailed() override;
    void SetSocialFriends(std::set<std::string> ids) override { socialFriendIds = std::move(ids); }
    void SetWatchableFriends(std::set<std::string> ids) override { watchableFriendIds = std::move(ids); }

    void addBackendFriends(const std::vector<std::string>& ids, const std::vector<std::string>& names,
                           const std::vector<std::string>& unused) override;
    void updateName(int i, const std::string& text, const std::string& id) override;
    void updateFriendStatus(int status, const std::string& id) override;
    void getFriendImageUrl(const std::string& id, Image& image, GameObject& imobject);
    void AddFacebookFriend(const std::string& friendsNames, const std::string& friendsIDs,
                           const std::string& friendsAvatars);
    void showFriends(const std::vector<std::string>& friendsNames, const std::vector<std::string>& friendsIDs,
                     const std::vector<std::string>& friendsAvatars) override;
    void RemoveFriend(const std::string& id, GameObject& row);
    void removeFriendRequest(const std::string& id, GameObject& row);
    void hideFriends();
    void FilterFriends();
    void ChallengeFriend(const std::string& id);
    // Closes the window and opens friend `id`'s running match to watch.
    void WatchFriend(const std::string& id);
    // A social friend's row: sends the friend a game request.
    void InviteFriend(const std::string& id);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void ShowMessage(const std::string& text);
    void ShowStatusesKnown();
    void LoadPicture(const std::string& address, GameObject& row);
    // Whether a row showing `name` passes the filter field's text.
    bool ShownByFilter(const std::string& name) const;
    static std::string RowName(const GameObject& row);
    // The backend row of friend `id`, or nothing.
    GameObject* RowOf(const std::string& id) const;

    // The social friends listed since the window opened: a second load of the list adds nobody twice.
    std::set<std::string> socialFriendsListed_;
};

}  // namespace tiravel
