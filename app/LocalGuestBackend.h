#pragma once

#include <filesystem>
#include <string>

#include "platform/MainThreadDispatcher.h"
#include "platform/services/WalletlessBackend.h"

namespace tiravel {

// The backend of a device playing offline on its own (the window's guest, a simulated device): one signed-in
// guest whose user data lives in memory, and in a file when one is given, so that the stake and the prizes
// of offline matches land in a record as they would on the hosted backend. Answers come through the
// dispatcher on a later frame, like a real service's. What an offline match never asks for (other
// accounts, e-mail, friends, realtime tokens) answers with an error saying so.
class LocalGuestBackend : public WalletlessBackend, public Object {
  public:
    LocalGuestBackend(MainThreadDispatcher& dispatcher, std::string playerId)
        : dispatcher_(dispatcher), playerId_(std::move(playerId)) {}

    // Replaces the guest's whole record.
    void ResetRecord(const std::map<std::string, std::string>& values);
    // Keeps the record in `file` from now on, written atomically after every change. Reads the record
    // the file holds; false (and the record unchanged) when there is none or it does not parse.
    bool KeepRecordIn(std::filesystem::path file);
    const UserDataMap& record() const { return data_; }

    void LoginWithCustomId(const std::string& titleId, const std::string& customId, bool createAccount,
                           ResultCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void LoginWithEmailAddress(const std::string& titleId, const std::string& email,
                               const std::string& password, ResultCallback<LoginResult> onSuccess,
                               ErrorCallback onError) override;
    void RegisterUser(const std::string& titleId, const std::string& email, const std::string& password,
                      ResultCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void LoginWithSocialToken(const std::string& titleId, const std::string& accessToken, bool createAccount,
                              ResultCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void LinkSocialAccount(const std::string& accessToken, bool forceLink, DoneCallback onSuccess,
                           ErrorCallback onError) override;
    void GetUserData(const std::string& playerId, ResultCallback<UserDataMap> onSuccess,
                     ErrorCallback onError) override;
    void UpdateUserData(const std::map<std::string, std::string>& values, UserDataVisibility visibility,
                        DoneCallback onSuccess, ErrorCallback onError) override;
    void UpdateDisplayName(const std::string& displayName, DoneCallback onSuccess,
                           ErrorCallback onError) override;
    void SendAccountRecoveryEmail(const std::string& titleId, const std::string& email,
                                  DoneCallback onSuccess, ErrorCallback onError) override;
    void GetFriendsList(bool includeSocialFriends, ResultCallback<std::vector<FriendInfo>> onSuccess,
                        ErrorCallback onError) override;
    void AddFriend(const std::string& friendPlayerId, DoneCallback onSuccess, ErrorCallback onError) override;
    void RemoveFriend(const std::string& friendPlayerId, DoneCallback onSuccess,
                      ErrorCallback onError) override;
    void GetRealtimeToken(const std::string& realtimeAppId, ResultCallback<std::string> onSuccess,
                          ErrorCallback onError) override;

  protected:
    void RefuseWallet(const std::string& operation, ErrorCallback onError) override;

  private:
    void Refuse(const std::string& operation, ErrorCallback onError);

    void SaveRecord() const;

    MainThreadDispatcher& dispatcher_;
    std::string playerId_;
    UserDataMap data_;
    std::filesystem::path recordFile_;
};

}  // namespace tiravel
