/*
 * Answers the backend's calls for one guest on this device, from a record held in memory and
 * mirrored to a JSON file. KeepRecordIn names the file and loads it. ResetRecord and
 * UpdateUserData change the record and save it at once, which does nothing until a file is named.
 * Login and the guest's own data succeed, and the other calls end in Refuse. Results and refusals
 * alike are posted to the dispatcher, so a callback is not called from inside the request itself.
 */
#include "app/LocalGuestBackend.h"

#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace tiravel {

// True only when a whole record was loaded. On false the data in memory is untouched, but the path
// is kept, so later saves go to that file.
bool LocalGuestBackend::KeepRecordIn(std::filesystem::path file) {
    recordFile_ = std::move(file);
    const auto text = ReadWholeFile(recordFile_);
    if (!text) {
        return false;
    }
    // With exceptions turned off, broken JSON gives a discarded value. That is not an object
    // either, so the next test covers both cases.
    const nlohmann::json stored = nlohmann::json::parse(*text, nullptr, false);
    if (!stored.is_object()) {
        KeepCorruptCopy(recordFile_, "guest record", "not a JSON object");
        return false;
    }
    // Filled on the side and moved into `data_` at the end, so a bad value halfway leaves no
    // partly loaded record.
    UserDataMap read;
    for (const auto& [key, value] : stored.items()) {
        if (!value.is_string()) {
            KeepCorruptCopy(recordFile_, "guest record", "the value of " + key + " is not text");
            return false;
        }
        read[key] = UserDataRecord{value.get<std::string>(), 0, UserDataVisibility::Public};
    }
    data_ = std::move(read);
    return true;
}

void LocalGuestBackend::SaveRecord() const {
    if (recordFile_.empty()) {
        return;
    }
    // Starts as an explicit object so that an empty record is written as {}. A default JSON value
    // would be written as null, which KeepRecordIn rejects as corrupt.
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [key, record] : data_) {
        // Only the text is stored. KeepRecordIn gives each loaded entry the visibility Public
        // again.
        stored[key] = record.value;
    }
    // The mode 0600 lets only the file's owner read and write it. A failed write is logged and the
    // record in memory stays as it is.
    if (const auto error = WriteFileAtomically(recordFile_, stored.dump(2), 0600)) {
        Log::Error("The guest record could not be saved: {}", *error);
    }
}

// Replaces the whole record, so keys missing from `values` are gone. UpdateUserData merges
// instead.
void LocalGuestBackend::ResetRecord(const std::map<std::string, std::string>& values) {
    data_.clear();
    for (const auto& [key, value] : values) {
        data_[key] = UserDataRecord{value, 0, UserDataVisibility::Public};
    }
    SaveRecord();
}

// The operation's name is copied into the posted task because the caller's string may be gone when
// it runs. An empty callback is allowed.
void LocalGuestBackend::Refuse(const std::string& operation, ErrorCallback onError) {
    dispatcher_.Post(*this, [operation, onError = std::move(onError)] {
        if (onError) {
            onError({operation + " is not offered to a device playing offline", "NotOffered", 0, ""});
        }
    });
}

void LocalGuestBackend::RefuseWallet(const std::string& operation, ErrorCallback onError) {
    Refuse(operation, std::move(onError));
}

// Succeeds for whatever ids are passed and answers with this object's own `playerId_`, so the
// error callback goes unused.
void LocalGuestBackend::LoginWithCustomId(const std::string& /*titleId*/, const std::string& /*customId*/,
                                          bool /*createAccount*/, ResultCallback<LoginResult> onSuccess,
                                          ErrorCallback /*onError*/) {
    dispatcher_.Post(*this, [this, onSuccess = std::move(onSuccess)] {
        if (onSuccess) {
            onSuccess({playerId_, false});
        }
    });
}

// Like the other refused calls, drops its arguments and the success callback and keeps only the
// name for the error text.
void LocalGuestBackend::LoginWithEmailAddress(const std::string&, const std::string&, const std::string&,
                                              ResultCallback<LoginResult>, ErrorCallback onError) {
    Refuse("LoginWithEmailAddress", std::move(onError));
}

void LocalGuestBackend::RegisterUser(const std::string&, const std::string&, const std::string&,
                                     ResultCallback<LoginResult>, ErrorCallback onError) {
    Refuse("RegisterUser", std::move(onError));
}

void LocalGuestBackend::LoginWithSocialToken(const std::string&, const std::string&, bool,
                                             ResultCallback<LoginResult>, ErrorCallback onError) {
    Refuse("LoginWithSocialToken", std::move(onError));
}

void LocalGuestBackend::LinkSocialAccount(const std::string&, bool, DoneCallback, ErrorCallback onError) {
    Refuse("LinkSocialAccount", std::move(onError));
}

void LocalGuestBackend::GetUserData(const std::string& playerId, ResultCallback<UserDataMap> onSuccess,
                                    ErrorCallback onError) {
    if (playerId != playerId_) {
        Refuse("GetUserData of another player", std::move(onError));
        return;
    }
    // The record is copied at the time of the call, so an update made before the task runs does
    // not change this answer.
    dispatcher_.Post(*this, [data = data_, onSuccess = std::move(onSuccess)] {
        if (onSuccess) {
            onSuccess(data);
        }
    });
}

void LocalGuestBackend::UpdateUserData(const std::map<std::string, std::string>& values,
                                       UserDataVisibility visibility, DoneCallback onSuccess,
                                       ErrorCallback /*onError*/) {
    // Overwrites or adds the given keys and keeps the others. Memory changes before the call
    // returns, so a GetUserData right after it already sees the new values.
    for (const auto& [key, value] : values) {
        data_[key] = UserDataRecord{value, 0, visibility};
    }
    SaveRecord();
    dispatcher_.Post(*this, [onSuccess = std::move(onSuccess)] {
        if (onSuccess) {
            onSuccess();
        }
    });
}

void LocalGuestBackend::UpdateDisplayName(const std::string&, DoneCallback, ErrorCallback onError) {
    Refuse("UpdateDisplayName", std::move(onError));
}

void LocalGuestBackend::SendAccountRecoveryEmail(const std::string&, const std::string&, DoneCallback,
                                                 ErrorCallback onError) {
    Refuse("SendAccountRecoveryEmail", std::move(onError));
}

void LocalGuestBackend::GetFriendsList(bool, ResultCallback<std::vector<FriendInfo>>, ErrorCallback onError) {
    Refuse("GetFriendsList", std::move(onError));
}

void LocalGuestBackend::AddFriend(const std::string&, DoneCallback, ErrorCallback onError) {
    Refuse("AddFriend", std::move(onError));
}

void LocalGuestBackend::RemoveFriend(const std::string&, DoneCallback, ErrorCallback onError) {
    Refuse("RemoveFriend", std::move(onError));
}

void LocalGuestBackend::GetRealtimeToken(const std::string&, ResultCallback<std::string>,
                                         ErrorCallback onError) {
    Refuse("GetRealtimeToken", std::move(onError));
}

}  // namespace tiravel
