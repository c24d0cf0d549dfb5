#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/InputField.h"
#include "platform/Sprite.h"
#include "platform/Text.h"
#include "platform/services/GameBackend.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel {

class FacebookManager;
class FacebookFriendsMenu;

// The long-lived online controller: it signs the player in, keeps the backend id, gives a new account its
// initial record, loads the record, connects to the realtime service and offers the data requests. It
// lives from the sign-in screen until the user switches account and registers itself in
// GameManager::backendManager.
class BackendManager : public Behaviour, public IRealtimeCallbacks {
  public:
    // The signed-in player's backend id, also his user id and player name in the realtime and chat
    // services. Replaced by the next successful sign-in, never cleared.
    static inline std::string BackendId;
    static const std::string& LocalPlayerId() { return BackendId; }

    // Game versions that differ never meet in the realtime service.
    static constexpr const char* kGameVersion = "1.4";
    // The settings-store key under which an older installation left the e-mail password in the clear.
    static constexpr std::string_view kLegacyPasswordKey = "password";
    // The protected store's names of the guest id and of the e-mail account's password.
    static constexpr std::string_view kGuestIdSecret = "unique_identifier";
    static constexpr std::string_view kEmailPasswordSecret = "email_password";

    // The last realtime token, reused for the chat service.
    std::string authToken;
    // Off: the whole settings store is cleared when this object is created.
    bool rememberPlayerPref = true;
    // The built-in avatar pictures, the list "AvatarIndex" counts in.
    std::vector<Sprite> avatarSprites;
    Handle<FacebookManager> fbManager;
    Handle<FacebookFriendsMenu> facebookFriendsMenu;

    // The sign-in forms, set by the scene.
    Handle<InputField> loginEmail;
    Handle<InputField> loginPassword;
    Handle<GameObject> loginInvalidEmailorPassword;
    Handle<GameObject> loginCanvas;
    Handle<InputField> regiterEmail;
    Handle<InputField> registerPassword;
    Handle<InputField> registerNickname;
    Handle<Text> registerInvalidInput;
    Handle<GameObject> registerCanvas;
    Handle<InputField> resetPasswordEmail;
    Handle<Text> resetPasswordInformationText;

    // The realtime connection has reached the master server / its lobby.
    bool isInMaster = false;
    bool isInLobby = false;
    bool roomOwner = false;

    // ---- sign-in and account
    void Login();
    void LoginWithEmailAccount();
    void RegisterNewAccountWithID();
    void LoginWithFacebook();
    void LinkFacebookAccount();
    void resetPassword();
    void CheckIfFirstTitleLogin(const std::string& id, bool fb);
    void setInitNewAccountData(bool fb);
    void getPlayerDataRequest();
    void switchUser();
    void destroy();
    void OnBackendError(const BackendError& error);

    // Whether the registration form's e-mail, password and nickname may be sent.
    static bool IsValidRegistration(const std::string& email, const std::string& password,
                                    const std::string& nickname);
    static bool IsValidEmail(const std::string& email);

    // ---- the realtime connection
    void GetRealtimeToken();
    void OnRealtimeTokenReceived(const std::string& token);
    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnLeftLobby() override;
    void OnDisconnected(const std::string& cause) override;
    void OnDisconnectedFromRealtime();

    // ---- computer players
    // A fresh pre-drawn sequence in its text form: 100 dice values joined by ",", ";", 100 delays.
    std::string generateBotMoves();
    // Replaces GameManager's computer-player dice values and delays with those of `data`. A text that does
    // not parse leaves both lists empty (and says so in the log).
    void extractBotMoves(std::string_view data);

    // ---- data requests: one key of the local record, written from its local value
    void addCoinsRequest(int count);
    void removeCoinsRequest(int count);
    void addImmunityRequest(int count);
    void removeImmunityRequest(int count);
    void addSupersixRequest(int count);
    void removeSupersixRequest(int count);
    void addRupyRequest(int count);
    void removeRubyRequest(int count);
    void updateBoughtChats(int index);
    void UpdateBoughtEmojis(int index);

    // ---- starting a match
    // An offline match against computer players in every other seat, from a locally drawn sequence. The
    // caller has set GameManager::type (two seats for TwoPlayer, four otherwise).
    void PlayofflineMode();
    // Loads the board scene, once per match however many start signals arrive.
    void LoadGameScene();
    // The computer-player sequence the last offline match was drawn from, in its text form.
    std::string offlineBotSequence;

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    struct EmailCredentials {
        std::string email;
        std::string password;
        bool stored = false;
    };

    IGameBackend* Backend();
    Handle<BackendManager> Self() { return this; }
    void ShowConnectionLost();
    EmailCredentials ChosenEmailCredentials();
    void OnEmailLoggedIn(const EmailCredentials& used, const LoginResult& result);
    void OnEmailLoginFailed(const EmailCredentials& used, const BackendError& error);
    void OnRegistered(const EmailCredentials& used, const std::string& nickname, const LoginResult& result);
    void OnFacebookLoggedIn(const LoginResult& result);
    void OnFacebookLinked();
    void KeepEmailCredentials(const EmailCredentials& used);
    void KeepLoggedType(std::string_view type);
    void SetDisplayNameToBackendId();
    void TakeStoredNameOrWrite(const std::map<std::string, std::string>& whenMissing);
    void loadSceneMenu();
    std::string FacebookUserId() const;
    std::string FacebookToken() const;
    static void WriteNumber(std::string_view key, int value);

    IRealtimeClient* listenedRealtime_ = nullptr;
};

}  // namespace tiravel
