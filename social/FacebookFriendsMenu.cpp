/*
 * Fills and runs the friends window, whose rows come from two sources: addBackendFriends makes
 * rows for backend ids and AddFacebookFriend makes rows for social friends. Both put handles into
 * `friendsObjects`, which filtering, renaming, status updates and removal then walk. Opening asks
 * BackendManager for the list; hideFriends destroys the rows and resets the window. Backend and
 * picture answers can arrive late, so their callbacks hold handles and check them before touching
 * a row or the window.
 */
#include "social/FacebookFriendsMenu.h"

#include <algorithm>
#include <cctype>

#include "core/GameManager.h"
#include "core/StaticGameVariablesController.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "online/RoomData.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ScrollList.h"
#include "platform/services/ChatClient.h"
#include "platform/services/GameBackend.h"
#include "platform/services/PictureDownloader.h"
#include "platform/services/SocialLogin.h"

namespace tiravel {
namespace {

// std::tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
// It works byte by byte, so it does not fold multi-byte UTF-8 letters as characters.
std::string Lower(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Text* NameLabel(const GameObject& row) {
    GameObject* name = row.Find("FriendName");
    return name ? name->GetComponent<Text>() : nullptr;
}

Button* ButtonOf(const GameObject& row, const char* child) {
    GameObject* object = row.Find(child);
    return object ? object->GetComponent<Button>() : nullptr;
}

}  // namespace

void InviteRewardTextScript::Start() {
    if (auto* label = gameObject().GetComponent<Text>()) {
        label->text = wording(std::to_string(StaticStrings::rewardCoinsForFriendInvite));
    }
}

void FriendsFilteringScript::Awake() {
    auto* field = gameObject().GetComponent<InputField>();
    if (field == nullptr) {
        return;
    }
    // The menu is looked up at each change, not once here, so it does not matter whether this
    // Awake or the menu's runs first. With no menu registered, typing does nothing.
    field->onValueChanged.AddListener([](const std::string&) {
        if (FacebookFriendsMenu* menu = GameManager::Instance().facebookFriendsMenu.Get()) {
            menu->FilterFriends();
        }
    });
}

// Counted in characters of the UTF-8 text: a byte that continues a character is never a character of its own.
std::string FacebookFriendsMenu::ShortName(const std::string& name) {
    // UTF-8 continuation bytes have the form 10xxxxxx. In "é" (0xC3 0xA9), 0xC3 & 0xC0 is 0xC0 and
    // starts a character, while 0xA9 & 0xC0 is 0x80 and is skipped, so the two bytes count as one.
    const auto startsCharacter = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; };
    std::size_t characters = 0;
    std::size_t keepBytes = name.size();
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (!startsCharacter(name[at])) {
            continue;
        }
        // This is the first character past the ones to keep, so its byte offset is the length to
        // cut at. Cutting here cannot split a character. A name with no such character keeps its
        // full size.
        if (characters == kShortNameKeep) {
            keepBytes = at;
        }
        ++characters;
    }
    // Whether to shorten depends on the total count, not on whether a cut was found: a name longer
    // than kShortNameKeep but below kShortNameFrom comes back whole.
    return characters >= kShortNameFrom ? name.substr(0, keepBytes) + "..." : name;
}

void FacebookFriendsMenu::Awake() {
    GameManager::Instance().facebookFriendsMenu = this;
    GameManager::Instance().friendsWindow = Handle<IFriendsWindow>(this, *this);
}

void FacebookFriendsMenu::OnDestroy() {
    // Another menu may have registered itself since; its handles must survive the end of this one.
    if (GameManager::Instance().facebookFriendsMenu.Get() == this) {
        GameManager::Instance().facebookFriendsMenu.Reset();
        GameManager::Instance().friendsWindow.Reset();
    }
}

void FacebookFriendsMenu::LoadBackendFriends() {
    backendManager = GameManager::Instance().backendManager;
    if (GameObject* window = friendsMenu.Get()) {
        window->SetActive(true);
        // Over whatever asked for it, the matchmaking screen of a private table too.
        window->SetAsLastSibling();
    }
    BackendManager* loader = backendManager.Get();
    if (loader == nullptr || engine().services().backend == nullptr) {
        FriendsListFailed();
        return;
    }
    // Clears an old message, but ShowMessage also hides the spinner, so the spinner has to be
    // switched on after this call.
    ShowMessage("");
    if (GameObject* spinner = loading.Get()) {
        spinner->SetActive(true);
    }
    loader->GetBackendFriends();
}

void FacebookFriendsMenu::FriendsListFailed() {
    ShowMessage(texts("friendsError"));
}

// Any message, even an empty one, ends the loading state. Empty text hides the label altogether,
// which is how callers clear it.
void FacebookFriendsMenu::ShowMessage(const std::string& text) {
    if (GameObject* spinner = loading.Get()) {
        spinner->SetActive(false);
    }
    if (Text* message = listMessage.Get()) {
        message->text = text;
        message->gameObject().SetActive(!text.empty());
    }
}

// Builds one row per id, in the order of `ids`. A missing name counts as empty, and its row is
// still made but hidden, so that row i keeps belonging to id i for updateName. With ids {a, b, c}
// and names {"Ann"}, row 0 shows and rows 1 and 2 wait for their names.
void FacebookFriendsMenu::addBackendFriends(const std::vector<std::string>& ids,
                                            const std::vector<std::string>& names,
                                            const std::vector<std::string>& /*unused*/) {
    if (auto* pictures = StaticGameVariablesController::Find(engine())) {
        // Refreshed before the rows are made, because the user-data answers choose their sprites
        // from this list.
        playersAvatars = pictures->avatars;
    }
    friendsObjects.clear();
    if (GameObject* window = friendsMenu.Get()) {
        window->SetActive(true);
    }
    auto* scroll = list ? list->GetComponent<ScrollList>() : nullptr;
    if (scroll == nullptr || !friendTemplate2) {
        return;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        GameObject& row = friendTemplate2(scroll->content());
        const std::string& id = ids[i];
        const std::string name = i < names.size() ? names[i] : std::string();
        if (Text* label = NameLabel(row)) {
            label->text = ShortName(name);
        }
        if (auto* script = row.GetComponent<BackendFriendScript>()) {
            // The id stored here is what RowOf and the status updates search by.
            script->backendFriendID = id;
        }
        Log::Info("ADD LISTENER");
        Handle<GameObject> rowHandle(&row);
        // A row offers either watching or challenging, never both: the two buttons get opposite
        // states from this one flag.
        const bool watchable = watchableFriendIds.contains(id);
        if (auto* challenge = row.Find("InviteFriendButton")) {
            challenge->SetActive(!watchable);
            // Listeners the row already carries are dropped first, so a click runs just the action
            // for this id.
            challenge->GetComponent<Button>()->onClick.RemoveAllListeners();
            challenge->GetComponent<Button>()->onClick.AddListener([this, id] { ChallengeFriend(id); });
        }
        if (auto* watch = row.Find("WatchFriendButton")) {
            watch->SetActive(watchable);
            watch->GetComponent<Button>()->onClick.RemoveAllListeners();
            watch->GetComponent<Button>()->onClick.AddListener([this, id] { WatchFriend(id); });
        }
        if (auto* remove = row.Find("DeleteFriend")) {
            // A friend who is in `socialFriendIds` cannot be removed from here, so the button is
            // hidden.
            remove->SetActive(!socialFriendIds.contains(id));
            remove->GetComponent<Button>()->onClick.RemoveAllListeners();
            // The row is held by handle because it may be destroyed while the listener exists; a
            // click then finds nothing and does nothing.
            remove->GetComponent<Button>()->onClick.AddListener([this, id, rowHandle] {
                if (GameObject* target = rowHandle.Get()) {
                    RemoveFriend(id, *target);
                }
            });
        }
        if (GameObject* avatar = row.Find("Avatar/FriendAvatar")) {
            if (auto* image = avatar->GetComponent<Image>()) {
                getFriendImageUrl(id, *image, *avatar);
            }
        }
        row.transform().localScale = {1, 1};
        row.SetActive(!name.empty());
        friendsObjects.emplace_back(&row);
    }
    scroll->Layout();
    ShowMessage(ids.empty() ? texts("friendsEmpty") : "");
}

// `i` is the position in `friendsObjects`, which matches the order of the ids given to
// addBackendFriends. An index outside the list, or a row that is gone, is ignored.
void FacebookFriendsMenu::updateName(int i, const std::string& text, const std::string& id) {
    Log::Info("{} -- {}", i, friendsObjects.size());
    static_cast<void>(id);
    if (i < 0 || static_cast<std::size_t>(i) >= friendsObjects.size()) {
        return;
    }
    GameObject* row = friendsObjects[static_cast<std::size_t>(i)].Get();
    if (row == nullptr) {
        return;
    }
    row->SetActive(true);
    if (Text* label = NameLabel(*row)) {
        label->text = text;
    }
    if (auto* scroll = list ? list->GetComponent<ScrollList>() : nullptr) {
        scroll->Layout();
    }
    // The row was just switched on whatever the filter says; this hides it again if its new name
    // does not match what the player typed.
    FilterFriends();
}

void FacebookFriendsMenu::updateFriendStatus(int status, const std::string& id) {
    // Two statuses are shown, 2 as online and 0 as offline. Any other value leaves the row as it
    // was.
    if (status != 0 && status != 2) {
        return;
    }
    for (const Handle<GameObject>& handle : friendsObjects) {
        GameObject* row = handle.Get();
        auto* script = row ? row->GetComponent<BackendFriendScript>() : nullptr;
        if (script == nullptr || script->backendFriendID != id) {
            continue;
        }
        if (Text* text = script->statusIndicatorText.Get()) {
            text->text = texts(status == 2 ? "online" : "offline");
        }
        if (Image* dot = script->statusIndicator.Get()) {
            dot->color = status == 2 ? kOnline : kOffline;
        }
    }
}

// Asks the backend for the friend's record and sets the avatar when it arrives. The answer may
// come after the window or the row is gone, so the image, its object and the menu are all captured
// as handles.
void FacebookFriendsMenu::getFriendImageUrl(const std::string& id, Image& image, GameObject& imobject) {
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr) {
        return;
    }
    Handle<Image> target(&image);
    Handle<GameObject> shown(&imobject);
    Handle<FacebookFriendsMenu> self(this);
    backend->GetUserData(
        id,
        [self, target, shown, id](const UserDataMap& record) {
            FacebookFriendsMenu* menu = self.Get();
            Image* picture = target.Get();
            if (menu == nullptr || picture == nullptr) {
                return;
            }
            if (GameObject* object = shown.Get()) {
                object->SetActive(true);
            }
            const auto index = record.find(std::string(MyPlayerData::AvatarIndexKey));
            // A record without an avatar index is treated as index "0".
            const std::string value = index != record.end() ? index->second.value : "0";
            // With no avatars even index 0 would be out of range, so the lookup below must not be
            // reached.
            if (menu->playersAvatars.empty()) {
                Log::Warn("NULLLLL");
                return;
            }
            // A social picture is fetched by the picture download; until then, and for any index that is
            // not one of the built-in avatars, the row shows the first avatar.
            picture->sprite =
                menu->playersAvatars[MyPlayerData::BuiltInAvatarIndex(value, menu->playersAvatars.size())];
            const auto address = record.find(std::string(kAvatarUrlKey));
            // The row is searched by id among `friendsObjects` when the answer arrives, so a
            // picture is fetched only if the row is listed by then.
            GameObject* row = menu->RowOf(id);
            if (value == kFacebookAvatar && address != record.end() && row != nullptr) {
                menu->LoadPicture(address->second.value, *row);
            }
        },
        [](const BackendError& error) { Log::Warn("Data updated error {}", error.message); });
}

void FacebookFriendsMenu::AddFacebookFriend(const std::string& friendsNames, const std::string& friendsIDs,
                                            const std::string& friendsAvatars) {
    auto* scroll = list ? list->GetComponent<ScrollList>() : nullptr;
    // The insert comes last on purpose: the id is marked as listed only once the other tests have
    // passed. Put first, it would block a later attempt for a friend whose row could not be made.
    // A repeated id fails the insert and adds no second row.
    if (friendsNames.empty() || scroll == nullptr || !friendTemplate ||
        !socialFriendsListed_.insert(friendsIDs).second) {
        return;
    }
    GameObject& row = friendTemplate(scroll->content());
    if (Text* label = NameLabel(row)) {
        label->text = ShortName(friendsNames);
    }
    if (Button* invite = ButtonOf(row, "InviteFriendButton")) {
        invite->onClick.RemoveAllListeners();
        invite->onClick.AddListener([this, id = friendsIDs] { InviteFriend(id); });
    }
    Log::Info("Social friend {}", friendsIDs);
    LoadPicture(friendsAvatars, row);
    row.transform().localScale = {1, 1};
    // A row added while a filter is typed must obey it from the start.
    row.SetActive(ShownByFilter(RowName(row)));
    friendsObjects.emplace_back(&row);
    ShowMessage("");
    scroll->Layout();
}

// The picture at `address` into the row's avatar; a row destroyed meanwhile takes nothing.
void FacebookFriendsMenu::LoadPicture(const std::string& address, GameObject& row) {
    IPictureDownloader* pictures = engine().services().pictures;
    GameObject* avatar = row.Find("Avatar/FriendAvatar");
    Image* image = avatar ? avatar->GetComponent<Image>() : nullptr;
    if (address.empty() || pictures == nullptr || image == nullptr) {
        return;
    }
    // Only the image handle is captured, so the download depends on neither the menu nor the row
    // staying alive.
    pictures->Download(address, [target = Handle<Image>(image)](const Sprite& picture) {
        if (Image* shown = target.Get()) {
            shown->sprite = picture;
        }
    });
}

void FacebookFriendsMenu::showFriends(const std::vector<std::string>& friendsNames,
                                      const std::vector<std::string>& friendsIDs,
                                      const std::vector<std::string>& friendsAvatars) {
    if (GameObject* window = friendsMenu.Get()) {
        window->SetActive(true);
    }
    // Names and ids are paired by position, and the shorter list sets the end. A missing avatar
    // becomes an empty address, which LoadPicture ignores.
    for (std::size_t i = 0; i < friendsNames.size() && i < friendsIDs.size(); ++i) {
        Log::Info("KUPA");
        AddFacebookFriend(friendsNames[i], friendsIDs[i], i < friendsAvatars.size() ? friendsAvatars[i] : "");
    }
    ShowStatusesKnown();
}

// The statuses the chat service reported before the window opened.
void FacebookFriendsMenu::ShowStatusesKnown() {
    const auto& statuses = GameManager::Instance().friendsStatuses;
    for (const Handle<GameObject>& handle : friendsObjects) {
        GameObject* row = handle.Get();
        auto* script = row ? row->GetComponent<BackendFriendScript>() : nullptr;
        // Rows without a BackendFriendScript have no id to look up.
        if (script == nullptr) {
            continue;
        }
        const auto found = std::ranges::find_if(statuses, [&](const std::array<std::string, 2>& entry) {
            return entry[0] == script->backendFriendID;
        });
        if (found != statuses.end()) {
            Log::Info("Found FRIEND");
            // The chat statuses are kept as text. "2" becomes online and everything else offline,
            // so updateFriendStatus, which ignores other numbers, still updates the row.
            updateFriendStatus((*found)[1] == "2" ? 2 : 0, script->backendFriendID);
        }
    }
}

std::string FacebookFriendsMenu::RowName(const GameObject& row) {
    const Text* label = NameLabel(row);
    return label ? label->text : std::string();
}

bool FacebookFriendsMenu::ShownByFilter(const std::string& name) const {
    const std::string filter = Lower(filterInputField ? filterInputField->text() : std::string());
    // An empty filter is found at position 0 of any text, so it shows all named rows. A row
    // without a name stays hidden whatever the filter. "AN" matches "Joanna", since both sides are
    // lowered first. The text compared is the label's, so a shortened name is searched in its
    // shortened form.
    return !name.empty() && Lower(name).find(filter) != std::string::npos;
}

void FacebookFriendsMenu::FilterFriends() {
    for (const Handle<GameObject>& handle : friendsObjects) {
        if (GameObject* row = handle.Get()) {
            row->SetActive(ShownByFilter(RowName(*row)));
        }
    }
    if (auto* scroll = list ? list->GetComponent<ScrollList>() : nullptr) {
        scroll->Layout();
    }
}

void FacebookFriendsMenu::hideFriends() {
    if (InputField* filter = filterInputField.Get()) {
        // Emptied so that the next opening does not start with an old search hiding rows.
        filter->SetText("");
    }
    for (const Handle<GameObject>& row : friendsObjects) {
        engine().Destroy(row.Get());
    }
    friendsObjects.clear();
    // Cleared together with the rows; otherwise AddFacebookFriend would take these friends for
    // already listed the next time and skip them.
    socialFriendsListed_.clear();
    ShowMessage("");
    if (GameObject* window = friendsMenu.Get()) {
        window->SetActive(false);
    }
}

// Only asks: it fills the confirmation dialog and brings it to the front. The removal itself
// starts in removeFriendRequest when the player confirms.
void FacebookFriendsMenu::RemoveFriend(const std::string& id, GameObject& row) {
    Log::Info("click");
    if (Text* text = confirmDialogText.Get()) {
        text->text = "Remove " + RowName(row) + " from your friends?";
    }
    if (Button* confirm = confirmDialogButton.Get()) {
        Handle<GameObject> rowHandle(&row);
        // The one dialog serves all rows, so the previous friend's listener must go, or confirming
        // would remove that friend as well.
        confirm->onClick.RemoveAllListeners();
        confirm->onClick.AddListener([this, id, rowHandle] {
            if (GameObject* target = rowHandle.Get()) {
                removeFriendRequest(id, *target);
            }
        });
    }
    if (GameObject* dialog = confirmDialog.Get()) {
        dialog->SetActive(true);
        dialog->SetAsLastSibling();
    }
}

// The row stays until the backend confirms the removal. On failure it is left in place and a
// message is shown.
void FacebookFriendsMenu::removeFriendRequest(const std::string& id, GameObject& row) {
    Log::Info("REMOVE CLICK");
    if (GameObject* dialog = confirmDialog.Get()) {
        dialog->SetActive(false);
    }
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr) {
        return;
    }
    Handle<GameObject> rowHandle(&row);
    Handle<FacebookFriendsMenu> self(this);
    backend->RemoveFriend(
        id,
        [self, rowHandle] {
            Log::Info("Removed friend successfully");
            FacebookFriendsMenu* menu = self.Get();
            GameObject* target = rowHandle.Get();
            if (menu == nullptr || target == nullptr) {
                return;
            }
            // The row goes, and the rows below move up into its place.
            std::erase_if(menu->friendsObjects,
                          [target](const Handle<GameObject>& row) { return row.Get() == target; });
            // Destroyed after its handle has left the list, so the layout and later walks over
            // `friendsObjects` do not meet it.
            menu->engine().Destroy(target);
            if (auto* scroll = menu->list ? menu->list->GetComponent<ScrollList>() : nullptr) {
                scroll->Layout();
            }
            if (menu->friendsObjects.empty()) {
                menu->ShowMessage(menu->texts("friendsEmpty"));
            }
        },
        [self](const BackendError& error) {
            Log::Warn("Error removing friend: {}", error.errorName);
            if (FacebookFriendsMenu* menu = self.Get()) {
                menu->ShowMessage(menu->texts("removeFailed"));
            }
        });
}

// A game request to the one friend; the server rewards it once per invited friend. The answer may come
// after the window closed: the reward goes into the record all the same.
void FacebookFriendsMenu::InviteFriend(const std::string& id) {
    Log::Info("Invite friend {}", id);
    ISocialLoginClient* social = engine().services().socialLogin;
    if (social == nullptr) {
        Log::Warn("No social client to invite with");
        return;
    }
    // The callback captures the id alone and reaches the backend through GameManager, so it needs
    // nothing from this window. The reward is claimed only for a result without an error, and
    // names both the request and the invited friend.
    social->AppRequest(StaticStrings::facebookInviteMessage, {id}, [id](const AppRequestResult& result) {
        Log::Info("RESULT: Cancelled - {}", false);
        if (result.error.empty()) {
            if (BackendManager* backend = GameManager::Instance().backendManager.Get()) {
                backend->ClaimInviteReward(result.requestId, id);
            }
        }
        Log::Info("REQUEST RESULT: {}", result.error.empty() ? result.requestId : result.error);
    });
}

GameObject* FacebookFriendsMenu::RowOf(const std::string& id) const {
    for (const Handle<GameObject>& handle : friendsObjects) {
        GameObject* row = handle.Get();
        const auto* script = row ? row->GetComponent<BackendFriendScript>() : nullptr;
        // Rows whose script is missing are passed over, so social friends' rows without one are
        // not found here.
        if (script != nullptr && script->backendFriendID == id) {
            return row;
        }
    }
    return nullptr;
}

// A challenge names the player's open private room; with none, the player first chooses the table (its
// mode and a stake the player can pay) and the challenge goes once that room is open.
void FacebookFriendsMenu::WatchFriend(const std::string& id) {
    Log::Info("Watch friend: {}", id);
    // Checked before the window closes, because hideFriends clears the message and hides the
    // window, and the player would not see the error.
    BackendManager* backend = GameManager::Instance().backendManager.Get();
    if (backend == nullptr) {
        ShowMessage(texts("codeNoServer"));
        return;
    }
    hideFriends();
    backend->WatchFriend(id);
}

void FacebookFriendsMenu::ChallengeFriend(const std::string& id) {
    Log::Info("Challenge friend: {}", id);
    GameManager& game = GameManager::Instance();
    BackendManager* backend = game.backendManager.Get();
    if (game.chatClient == nullptr || backend == nullptr) {
        ShowMessage(texts("codeNoServer"));
        return;
    }
    // The name is read off the row now, since hideFriends destroys the rows and empties the list.
    // If the row is not found, the id stands in for the name.
    const GameObject* row = RowOf(id);
    const std::string name = row != nullptr ? RowName(*row) : id;
    hideFriends();
    // Asked before the challenge is handed over, so the answer describes the room as it was when
    // the player clicked.
    const bool roomOpen = backend->OwnsOpenPrivateRoom();
    backend->ChallengeFriendToTable(id, name);
    // With no open room, the table choice is opened after the challenge has been given to the
    // backend manager. With a room already open, there is nothing to choose.
    if (!roomOpen && openPrivateTable) {
        openPrivateTable();
    }
}

}  // namespace tiravel
