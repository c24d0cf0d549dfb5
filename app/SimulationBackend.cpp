/*
 * Serves the account calls of one simulated player from a record held in memory, without a
 * network. Login, reading and writing data work on `playerId_` and `data_`, while the social,
 * e-mail, friends and realtime calls end in `Refuse`. Success and refusal alike are posted to
 * `dispatcher_` instead of being called directly, so a caller gets its answer by the same route in
 * both cases.
 */
#include "app/SimulationBackend.h"

namespace tiravel {

// Replaces the whole record: keys absent from `values` are gone afterwards, and an empty map
// leaves an empty record. Every entry starts as Public, whereas `UpdateUserData` takes the
// visibility from its caller.
void SimulationBackend::ResetRecord(const std::map<std::string, std::string>& values) {
    data_.clear();
    for (const auto& [key, value] : values) {
        data_[key] = UserDataRecord{value, 0, UserDataVisibility::Public};
    }
}

// The operation's name is captured by value because the message is put together only when the
// dispatcher runs the task. An empty `onError` is accepted, and the refusal then passes silently.
void SimulationBackend::Refuse(const std::string& operation, ErrorCallback onError) {
    dispatcher_.Post([operation, onError = std::move(onError)] {
        if (onError) {
            onError({operation + " is not offered to a simulated device", "NotOffered", 0, ""});
        }
    });
}

// Accepts whatever title and id it is given and answers with the fixed `playerId_`. The task reads
// that member when it runs, so this object has to exist until then.
void SimulationBackend::LoginWithCustomId(const std::string& /*titleId*/, const std::string& /*customId*/,
                                          bool /*createAccount*/, ResultCallback<LoginResult> onSuccess,
                                          ErrorCallback /*onError*/) {
    dispatcher_.Post([this, onSuccess = std::move(onSuccess)] {
        if (onSuccess) {
            onSuccess({playerId_, false});
        }
    });
}

void SimulationBackend::LoginWithEmailAddress(const std::string&, const std::string&, const std::string&,
                                              ResultCallback<LoginResult>, ErrorCallback onError) {
    Refuse("LoginWithEmailAddress", std::move(onError));
}

void SimulationBackend::RegisterUser(const std::string&, const std::string&, const std::string&,
                                     ResultCallback<LoginResult>, ErrorCallback onError) {
    Refuse("RegisterUser", std::move(onError));
}

void SimulationBackend::LoginWithSocialToken(const std::string&, const std::string&, bool,
                                             ResultCallback<LoginResult>, ErrorCallback onError) {
    Refuse("LoginWithSocialToken", std::move(onError));
}

void SimulationBackend::LinkSocialAccount(const std::string&, bool, DoneCallback, ErrorCallback onError) {
    Refuse("LinkSocialAccount", std::move(onError));
}

void SimulationBackend::GetUserData(const std::string& playerId, ResultCallback<UserDataMap> onSuccess,
                                    ErrorCallback onError) {
    if (playerId != playerId_) {
        Refuse("GetUserData of another player", std::move(onError));
        return;
    }
    // The record is copied at the time of the call, so an update made before the dispatcher
    // delivers the answer does not show in it.
    dispatcher_.Post([data = data_, onSuccess = std::move(onSuccess)] {
        if (onSuccess) {
            onSuccess(data);
        }
    });
}

void SimulationBackend::UpdateUserData(const std::map<std::string, std::string>& values,
                                       UserDataVisibility visibility, DoneCallback onSuccess,
                                       ErrorCallback /*onError*/) {
    // The values are stored before the answer is posted, so a `GetUserData` issued right after
    // this call already includes them. Keys not named here keep their value and visibility.
    for (const auto& [key, value] : values) {
        data_[key] = UserDataRecord{value, 0, visibility};
    }
    dispatcher_.Post([onSuccess = std::move(onSuccess)] {
        if (onSuccess) {
            onSuccess();
        }
    });
}

void SimulationBackend::UpdateDisplayName(const std::string&, DoneCallback, ErrorCallback onError) {
    Refuse("UpdateDisplayName", std::move(onError));
}

void SimulationBackend::SendAccountRecoveryEmail(const std::string&, const std::string&, DoneCallback,
                                                 ErrorCallback onError) {
    Refuse("SendAccountRecoveryEmail", std::move(onError));
}

void SimulationBackend::GetFriendsList(bool, ResultCallback<std::vector<FriendInfo>>, ErrorCallback onError) {
    Refuse("GetFriendsList", std::move(onError));
}

void SimulationBackend::AddFriend(const std::string&, DoneCallback, ErrorCallback onError) {
    Refuse("AddFriend", std::move(onError));
}

void SimulationBackend::RemoveFriend(const std::string&, DoneCallback, ErrorCallback onError) {
    Refuse("RemoveFriend", std::move(onError));
}

void SimulationBackend::GetRealtimeToken(const std::string&, ResultCallback<std::string>,
                                         ErrorCallback onError) {
    Refuse("GetRealtimeToken", std::move(onError));
}

}  // namespace tiravel
