#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tiravel {

// The screens above the backend that it reports to, which it cannot include: the social layer's sign-in
// controller and friends window and the match's connection-lost dialog and reconnecting window implement
// these and register in GameManager (signInScreen, friendsWindow, connectionLostDialog, reconnectWindow),
// and so does the main menu (menuScreen).

class ISignInScreen {
  public:
    virtual ~ISignInScreen() = default;
    // The waiting screen while a sign-in runs.
    virtual void showLoadingCanvas() = 0;
    // The e-mail dialog again, filled in, after the server refused an account.
    virtual void ReopenEmailLogin(const std::string& email) = 0;
    // Adds the social friends who have no game account yet to the friends window, to invite.
    virtual void getFacebookInvitableFriends() = 0;
    // Goes with the account when the user switches it.
    virtual void destroy() = 0;
};

class IFriendsWindow {
  public:
    virtual ~IFriendsWindow() = default;
    virtual void addBackendFriends(const std::vector<std::string>& ids, const std::vector<std::string>& names,
                                   const std::vector<std::string>& unused) = 0;
    virtual void updateName(int i, const std::string& text, const std::string& id) = 0;
    virtual void updateFriendStatus(int status, const std::string& id) = 0;
    virtual void showFriends(const std::vector<std::string>& friendsNames,
                             const std::vector<std::string>& friendsIDs,
                             const std::vector<std::string>& friendsAvatars) = 0;
    virtual void FriendsListFailed() = 0;
    // The friends of the social friendships among the backend rows: only the social network removes them.
    virtual void SetSocialFriends(std::set<std::string> ids) = 0;
    // The friends who hold a seat in a running match the player may watch.
    virtual void SetWatchableFriends(std::set<std::string> ids) = 0;
};

class IConnectionLostDialog {
  public:
    virtual ~IConnectionLostDialog() = default;
    virtual void showDialog() = 0;
    // Goes with the account when the user switches it.
    virtual void destroy() = 0;
};

class IReconnectWindow {
  public:
    virtual ~IReconnectWindow() = default;
    // Shows the window under `title`; `line` is the countdown's text, its "{0}" the whole seconds left of
    // `seconds`. `onCancel` runs when the player gives up.
    virtual void Show(std::string title, std::string line, double seconds,
                      std::function<void()> onCancel) = 0;
    virtual void Hide() = 0;
};

// The main menu, for what the backend tells the player there.
class IMenuScreen {
  public:
    virtual ~IMenuScreen() = default;
    // The text of `key` in the player's language.
    virtual std::string TextOf(std::string_view key) const = 0;
    virtual void TellPlayer(const std::string& text) = 0;
    // The dialog that a stake above the player's coins opens.
    virtual void TellNotEnoughCoins() = 0;
    // Offers (or no longer offers) to return to the running match the player holds a seat in.
    virtual void OfferReturnToMatch(bool offered) = 0;
};

}  // namespace tiravel
