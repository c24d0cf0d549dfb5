/*
 * Plays the game backend in memory. A client method wraps its work in a lambda, Answer runs that
 * against the shared store at once, and the outcome goes to the dispatcher for the callbacks. Work
 * reports a refusal by throwing a BackendError, which Answer turns into the error callback. The
 * login methods set signedIn_, and work done for a player goes through SignedIn, so a login has to
 * succeed first. Wallet methods fill a WalletCall and pass it to CallWallet, which journals it and
 * asks the function set by the test for a reply.
 */
#include "tests/support/InMemoryBackend.h"

#include <algorithm>
#include <cstdio>

namespace tiravel::testing {

namespace BackendErrors {
BackendError AccountNotFound() {
    return {"User not found", "AccountNotFound", 1001, ""};
}
BackendError InvalidEmailOrPassword() {
    return {"Invalid email address or password", "InvalidEmailOrPassword", 1142, ""};
}
BackendError EmailAddressNotAvailable() {
    return {"Email address not available", "EmailAddressNotAvailable", 1006, ""};
}
BackendError NotAuthenticated() {
    return {"This call needs a signed-in player", "NotAuthenticated", 1074, ""};
}
BackendError InvalidTitleId() {
    return {"Invalid title id", "InvalidTitleId", 1002, ""};
}
BackendError UsersAlreadyFriends() {
    return {"The players are already friends", "UsersAlreadyFriends", 1183, ""};
}
// The details name the refused input, such as "access token"; the other errors here leave that
// field empty.
BackendError InvalidParams(const std::string& details) {
    return {"Invalid input parameters", "InvalidParams", 1000, details};
}
}  // namespace BackendErrors

// ---- store

void InMemoryBackendStore::AddSocialIdentity(const std::string& accessToken,
                                             const std::string& socialUserId) {
    // Adding a token again replaces its user. Several tokens may lead to one social user, since a
    // login goes on to search by the user id.
    socialTokens_[accessToken] = socialUserId;
}

void InMemoryBackendStore::AddSocialFriendship(const std::string& socialUserA,
                                               const std::string& socialUserB) {
    // The smaller id goes first, so ("ben", "anna") and ("anna", "ben") are stored as one pair and
    // a friendship added twice counts once.
    socialFriendships_.insert({std::min(socialUserA, socialUserB), std::max(socialUserA, socialUserB)});
}

void InMemoryBackendStore::FailNext(const std::string& operation, BackendError error) {
    // One failure is held per operation: a second FailNext before the call replaces the first.
    // Wallet calls are looked up by their op, such as "buyPack chat", not by the method's name.
    failures_[operation] = std::move(error);
}

std::optional<BackendError> InMemoryBackendStore::TakeFailure(const std::string& operation) {
    const auto found = failures_.find(operation);
    if (found == failures_.end()) {
        return std::nullopt;
    }
    // The error is moved out before the erase destroys its entry. Erasing it makes the failure
    // strike once, so a retry of the operation reaches the store.
    BackendError error = std::move(found->second);
    failures_.erase(found);
    return error;
}

InMemoryBackendStore::Account& InMemoryBackendStore::CreateAccount() {
    // Each account has its own heap block, so references and pointers to it stay valid when the
    // vector grows.
    auto account = std::make_unique<Account>();
    char id[17];
    // Sixteen hex digits and the terminator fill the 17 bytes. The first account, with nextPlayer_
    // at 1, gets "000000005EED0001", so ids are the same on each run.
    std::snprintf(id, sizeof id, "%016X", 0x5EED0000u + static_cast<unsigned>(nextPlayer_++));
    account->playerId = id;
    accounts_.push_back(std::move(account));
    return *accounts_.back();
}

// Searches by whichever string field the caller names and returns the first match in order of
// creation, or null.
InMemoryBackendStore::Account* InMemoryBackendStore::FindBy(const std::string Account::*field,
                                                            const std::string& value) {
    const auto found = std::find_if(accounts_.begin(), accounts_.end(), [&](const auto& account) {
        // An empty value matches nobody. Accounts leave the fields they don't use empty, so
        // without this test a login with an empty custom id would find the first account
        // registered by email.
        return !value.empty() && (*account).*field == value;
    });
    return found == accounts_.end() ? nullptr : found->get();
}

InMemoryBackendStore::Account* InMemoryBackendStore::FindAccount(const std::string& playerId) {
    return FindBy(&Account::playerId, playerId);
}

int InMemoryBackendStore::writesOf(const std::string& playerId) const {
    const auto found = writes_.find(playerId);
    // Counts successful UpdateUserData calls, not keys: one call with three keys adds 1. An
    // unknown player has 0.
    return found == writes_.end() ? 0 : found->second;
}

std::optional<BackendError> InMemoryBackendStore::CheckTitle(const std::string& titleId) const {
    // The error is returned rather than thrown; the client's work throws it, so that Answer can
    // catch it.
    if (titleId != titleId_) {
        return BackendErrors::InvalidTitleId();
    }
    return std::nullopt;
}

// ---- client

template <class Result>
void InMemoryBackend::Answer(const std::string& operation, std::function<Result()> work,
                             ResultCallback<Result> onSuccess, ErrorCallback onError) {
    // Stays empty until work returns, so the posted callback has either a value or an error to
    // hand over.
    std::optional<Result> result;
    // A failure set by FailNext is taken before work and replaces it, so a scripted failure
    // changes no account and adds nothing to the wallet journal.
    std::optional<BackendError> error = store_.TakeFailure(operation);
    if (!error) {
        try {
            result = work();
        } catch (const BackendError& failure) {
            // Only a BackendError becomes an answer; another kind of exception goes on to the
            // caller and nothing is posted.
            error = failure;
        }
    }
    // Even an outcome known now is posted, so callers can't come to rely on a callback running
    // inside their own call. The store has already changed by the time it runs. An empty callback
    // is skipped.
    dispatcher_.Post(*this, [result = std::move(result), error = std::move(error),
                             onSuccess = std::move(onSuccess), onError = std::move(onError)] {
        if (error) {
            if (onError) {
                onError(*error);
            }
        } else if (onSuccess) {
            onSuccess(*result);
        }
    });
}

void InMemoryBackend::AnswerDone(const std::string& operation, std::function<void()> work,
                                 DoneCallback onSuccess, ErrorCallback onError) {
    // Work without a result is fitted to Answer by returning true after it; if work throws, the
    // true is not reached and the error path is taken. The wrapper around onSuccess is itself
    // never empty, so it has to test the callback inside.
    Answer<bool>(
        operation, [work = std::move(work)] { return work(), true; },
        [onSuccess = std::move(onSuccess)](const bool&) {
            if (onSuccess) {
                onSuccess();
            }
        },
        std::move(onError));
}

// To be called inside work, where Answer catches the throw. Before a login signedIn_ is empty, and
// FindBy finds nobody for an empty id.
InMemoryBackendStore::Account& InMemoryBackend::SignedIn() {
    InMemoryBackendStore::Account* account = store_.FindAccount(signedIn_);
    if (account == nullptr) {
        throw BackendErrors::NotAuthenticated();
    }
    return *account;
}

LoginResult InMemoryBackend::SignIn(InMemoryBackendStore::Account& account, bool created) {
    // A new login replaces the earlier one on this client. A failed login doesn't get here, so the
    // earlier player stays signed in.
    signedIn_ = account.playerId;
    return {account.playerId, created};
}

void InMemoryBackend::LoginWithCustomId(const std::string& titleId, const std::string& customId,
                                        bool createAccount, ResultCallback<LoginResult> onSuccess,
                                        ErrorCallback onError) {
    Answer<LoginResult>(
        "LoginWithCustomId",
        [=, this] {
            if (auto error = store_.CheckTitle(titleId)) {
                throw *error;
            }
            if (auto* existing = store_.FindBy(&InMemoryBackendStore::Account::customId, customId)) {
                return SignIn(*existing, false);
            }
            // An empty custom id is refused even when createAccount is set: FindBy could never
            // find the account again, and each login would add another.
            if (!createAccount || customId.empty()) {
                throw BackendErrors::AccountNotFound();
            }
            auto& created = store_.CreateAccount();
            created.customId = customId;
            return SignIn(created, true);
        },
        std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::LoginWithEmailAddress(const std::string& titleId, const std::string& email,
                                            const std::string& password,
                                            ResultCallback<LoginResult> onSuccess, ErrorCallback onError) {
    Answer<LoginResult>(
        "LoginWithEmailAddress",
        [=, this] {
            if (auto error = store_.CheckTitle(titleId)) {
                throw *error;
            }
            auto* account = store_.FindBy(&InMemoryBackendStore::Account::email, email);
            // An unknown address and a wrong password give the same error, so a test can't tell
            // them apart by the answer.
            if (account == nullptr || account->password != password) {
                throw BackendErrors::InvalidEmailOrPassword();
            }
            return SignIn(*account, false);
        },
        std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::RegisterUser(const std::string& titleId, const std::string& email,
                                   const std::string& password, ResultCallback<LoginResult> onSuccess,
                                   ErrorCallback onError) {
    Answer<LoginResult>(
        "RegisterUser",
        [=, this] {
            if (auto error = store_.CheckTitle(titleId)) {
                throw *error;
            }
            // The format is checked before the address is looked up, so a short password is
            // reported even for an address already in use. "a@b" with "12345" is refused; with
            // "123456" it passes.
            if (email.find('@') == std::string::npos || password.size() < 6) {
                throw BackendErrors::InvalidParams("email or password");
            }
            // Keeps addresses unique among registered accounts, which LoginWithEmailAddress needs
            // because FindBy stops at the first match.
            if (store_.FindBy(&InMemoryBackendStore::Account::email, email) != nullptr) {
                throw BackendErrors::EmailAddressNotAvailable();
            }
            auto& created = store_.CreateAccount();
            created.email = email;
            created.password = password;
            return SignIn(created, true);
        },
        std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::LoginWithSocialToken(const std::string& titleId, const std::string& accessToken,
                                           bool createAccount, ResultCallback<LoginResult> onSuccess,
                                           ErrorCallback onError) {
    Answer<LoginResult>(
        "LoginWithSocialToken",
        [=, this] {
            if (auto error = store_.CheckTitle(titleId)) {
                throw *error;
            }
            // The token only leads to a social user id, and accounts are searched by that id. A
            // token not added through AddSocialIdentity is refused before an account can be
            // created.
            const auto social = store_.socialTokens_.find(accessToken);
            if (social == store_.socialTokens_.end()) {
                throw BackendErrors::InvalidParams("access token");
            }
            if (auto* existing =
                    store_.FindBy(&InMemoryBackendStore::Account::socialUserId, social->second)) {
                return SignIn(*existing, false);
            }
            if (!createAccount) {
                throw BackendErrors::AccountNotFound();
            }
            auto& created = store_.CreateAccount();
            created.socialUserId = social->second;
            return SignIn(created, true);
        },
        std::move(onSuccess), std::move(onError));
}

// Ties the token's social user to the signed-in player, replacing a social user linked earlier.
// Linking the same one again succeeds and changes nothing.
void InMemoryBackend::LinkSocialAccount(const std::string& accessToken, bool forceLink,
                                        DoneCallback onSuccess, ErrorCallback onError) {
    AnswerDone(
        "LinkSocialAccount",
        [=, this] {
            auto& account = SignedIn();
            const auto social = store_.socialTokens_.find(accessToken);
            if (social == store_.socialTokens_.end()) {
                throw BackendErrors::InvalidParams("access token");
            }
            auto* holder = store_.FindBy(&InMemoryBackendStore::Account::socialUserId, social->second);
            // Finding the caller's own account is no conflict; only another holder needs
            // forceLink.
            if (holder != nullptr && holder != &account) {
                if (!forceLink) {
                    throw BackendError{"The social account is linked to another player",
                                       "LinkedAccountAlreadyClaimed", 1012, ""};
                }
                // The old holder loses the link before the caller gains it. With two accounts on
                // one social id, FindBy would go on returning the older one, and the social login
                // would open the wrong player.
                holder->socialUserId.clear();
            }
            account.socialUserId = social->second;
        },
        std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::GetUserData(const std::string& playerId, ResultCallback<UserDataMap> onSuccess,
                                  ErrorCallback onError) {
    Answer<UserDataMap>(
        "GetUserData",
        [=, this] {
            // Called for its throw alone: the data of any player may be asked for, but only after
            // a login.
            SignedIn();
            auto* account = store_.FindAccount(playerId);
            if (account == nullptr) {
                throw BackendErrors::AccountNotFound();
            }
            // The map is copied into the answer now, so a write made before the callback runs
            // doesn't show in it.
            return account->data;
        },
        std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::UpdateUserData(const std::map<std::string, std::string>& values,
                                     UserDataVisibility visibility, DoneCallback onSuccess,
                                     ErrorCallback onError) {
    AnswerDone(
        "UpdateUserData",
        [=, this] {
            auto& account = SignedIn();
            // The clock moves one step per call, not per key, so values written together share a
            // time and a later call has a higher one. The first write is stamped 1700000001.
            const std::int64_t now = ++store_.clock_;
            for (const auto& [key, value] : values) {
                // Replaces the record under a key, with its visibility; keys not named in values
                // keep theirs.
                account.data[key] = UserDataRecord{value, now, visibility};
            }
            // Counted last, once the records are in place, and also when values is empty.
            ++store_.writes_[account.playerId];
        },
        std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::UpdateDisplayName(const std::string& displayName, DoneCallback onSuccess,
                                        ErrorCallback onError) {
    AnswerDone(
        "UpdateDisplayName", [=, this] { SignedIn().displayName = displayName; }, std::move(onSuccess),
        std::move(onError));
}

void InMemoryBackend::SendAccountRecoveryEmail(const std::string& titleId, const std::string& email,
                                               DoneCallback onSuccess, ErrorCallback onError) {
    AnswerDone(
        "SendAccountRecoveryEmail",
        [=, this] {
            if (auto error = store_.CheckTitle(titleId)) {
                throw *error;
            }
            if (store_.FindBy(&InMemoryBackendStore::Account::email, email) == nullptr) {
                // Has the code and name of AccountNotFound but its own message, so it is built
                // here.
                throw BackendError{"Account with specified email doesn't exist", "AccountNotFound", 1001, ""};
            }
            // No mail leaves the test; the address is only noted for recoveryMailsSent, once per
            // request.
            store_.recoveryMails_.push_back(email);
        },
        std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::GetFriendsList(bool includeSocialFriends,
                                     ResultCallback<std::vector<FriendInfo>> onSuccess,
                                     ErrorCallback onError) {
    Answer<std::vector<FriendInfo>>(
        "GetFriendsList",
        [=, this] {
            auto& account = SignedIn();
            // Starts from a copy, so social friends join the answer without becoming stored
            // friends. Being a set, it lists a player who is both only once, and orders the answer
            // by player id.
            std::set<std::string> ids = account.friends;
            if (includeSocialFriends && !account.socialUserId.empty()) {
                for (const auto& [a, b] : store_.socialFriendships_) {
                    // The pairs are sorted by id, so the player may stand on either side. For
                    // "ben", the pair ("anna", "ben") gives "anna" and ("ben", "carl") gives
                    // "carl"; a pair without him gives null. Social friends with no account here
                    // are left out.
                    const std::string* other =
                        a == account.socialUserId ? &b : (b == account.socialUserId ? &a : nullptr);
                    if (other) {
                        if (auto* player =
                                store_.FindBy(&InMemoryBackendStore::Account::socialUserId, *other)) {
                            ids.insert(player->playerId);
                        }
                    }
                }
            }
            std::vector<FriendInfo> friends;
            for (const auto& id : ids) {
                // The lookup finds an account because AddFriend refuses unknown ids and no account
                // is removed here. The last field is true for a friend known only through the
                // social network.
                friends.push_back({id, store_.FindAccount(id)->displayName, !account.friends.contains(id)});
            }
            return friends;
        },
        std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::AddFriend(const std::string& friendPlayerId, DoneCallback onSuccess,
                                ErrorCallback onError) {
    AnswerDone(
        "AddFriend",
        [=, this] {
            auto& account = SignedIn();
            if (friendPlayerId == account.playerId || store_.FindAccount(friendPlayerId) == nullptr) {
                throw BackendErrors::AccountNotFound();
            }
            // Friendship is one-way: the id goes into the caller's set, and the other player's set
            // stays as it was. The insert itself shows whether the id was already there.
            if (!account.friends.insert(friendPlayerId).second) {
                throw BackendErrors::UsersAlreadyFriends();
            }
        },
        std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::RemoveFriend(const std::string& friendPlayerId, DoneCallback onSuccess,
                                   ErrorCallback onError) {
    // Removing an id that isn't there succeeds as well. A social friend can still appear in
    // GetFriendsList, which reads those pairs separately.
    AnswerDone(
        "RemoveFriend", [=, this] { SignedIn().friends.erase(friendPlayerId); }, std::move(onSuccess),
        std::move(onError));
}

void InMemoryBackend::GetRealtimeToken(const std::string& realtimeAppId,
                                       ResultCallback<std::string> onSuccess, ErrorCallback onError) {
    Answer<std::string>(
        "GetRealtimeToken",
        [=, this] {
            auto& account = SignedIn();
            // A store made without a realtime application id accepts whatever id the client sends.
            if (!store_.realtimeAppId_.empty() && realtimeAppId != store_.realtimeAppId_) {
                throw BackendErrors::InvalidParams("realtime application id");
            }
            return "token-" + account.playerId;
        },
        std::move(onSuccess), std::move(onError));
}

// The common path of the wallet methods. The call's op serves both as its name in the journal and
// as the key for FailNext.
void InMemoryBackend::CallWallet(InMemoryBackendStore::WalletCall call, WalletCallback onSuccess,
                                 ErrorCallback onError) {
    // Copied first, because call is moved into the lambda within the same statement that needs the
    // name.
    const std::string op = call.op;
    Answer<WalletReply>(
        op,
        [this, call = std::move(call)]() mutable {
            call.playerId = SignedIn().playerId;
            // Journaled before the wallet is looked for, so a test without one can still check
            // what was asked. A call made before login throws a line earlier and leaves no entry.
            store_.walletCalls.push_back(call);
            if (!store_.wallet) {
                throw BackendError{call.op + " is refused: this test keeps no wallet", "NotOffered", 0, ""};
            }
            return store_.wallet(call);
        },
        std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::GetCatalogue(ResultCallback<EconomyCatalogue> onSuccess, ErrorCallback onError) {
    // Doesn't go through CallWallet, so it leaves no entry in walletCalls, and FailNext knows it
    // by the method's name.
    Answer<EconomyCatalogue>(
        "GetCatalogue",
        [this] {
            SignedIn();
            if (!store_.catalogue) {
                throw BackendError{"getCatalogue is refused: this test keeps no wallet", "NotOffered", 0, ""};
            }
            return *store_.catalogue;
        },
        std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::StakeRoom(const std::string& room, WalletCallback onSuccess, ErrorCallback onError) {
    InMemoryBackendStore::WalletCall call;
    // Both kinds of stake share this op, so FailNext("stake") hits whichever comes first. In the
    // journal a room stake has room set, an offline one has reference and seats.
    call.op = "stake";
    call.room = room;
    CallWallet(std::move(call), std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::StakeOffline(const std::string& reference, int seats, WalletCallback onSuccess,
                                   ErrorCallback onError) {
    InMemoryBackendStore::WalletCall call;
    call.op = "stake";
    call.reference = reference;
    call.seats = seats;
    CallWallet(std::move(call), std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::Settle(const std::string& matchId, const std::vector<std::string>& order,
                             bool stalemate, WalletCallback onSuccess, ErrorCallback onError) {
    InMemoryBackendStore::WalletCall call;
    call.op = "settle";
    call.matchId = matchId;
    // The order is passed on as given; checking it against the match is left to the wallet
    // function.
    call.order = order;
    call.stalemate = stalemate;
    CallWallet(std::move(call), std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::BuyPack(PackList list, int index, const std::string& reference,
                              WalletCallback onSuccess, ErrorCallback onError) {
    InMemoryBackendStore::WalletCall call;
    // The list is folded into the op, as WalletCall has no field for it. A test has to give the
    // full "buyPack chat" to FailNext; "buyPack" alone matches nothing.
    call.op = list == PackList::Chats ? "buyPack chat" : "buyPack emoji";
    call.index = index;
    call.reference = reference;
    CallWallet(std::move(call), std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::UsePowerUp(PowerUp powerUp, int count, const std::string& reference,
                                 WalletCallback onSuccess, ErrorCallback onError) {
    InMemoryBackendStore::WalletCall call;
    // The kind of power-up is known to the wallet only through this op; count goes along
    // unchecked.
    call.op = powerUp == PowerUp::SuperSix ? "usePowerUp SuperSix" : "usePowerUp Immunity";
    call.count = count;
    call.reference = reference;
    CallWallet(std::move(call), std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::SpinWheel(WheelSpin kind, const std::string& reference, WalletCallback onSuccess,
                                ErrorCallback onError) {
    InMemoryBackendStore::WalletCall call;
    call.op = kind == WheelSpin::Free ? "spinWheel free" : "spinWheel paid";
    call.reference = reference;
    CallWallet(std::move(call), std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::ClaimLinkBonus(WalletCallback onSuccess, ErrorCallback onError) {
    InMemoryBackendStore::WalletCall call;
    // Carries no reference, so the wallet function has just the player id to recognise a repeated
    // claim by.
    call.op = "linkBonus";
    CallWallet(std::move(call), std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::ClaimInviteReward(const std::string& requestId, const std::string& invited,
                                        WalletCallback onSuccess, ErrorCallback onError) {
    InMemoryBackendStore::WalletCall call;
    call.op = "inviteReward";
    // The request id takes the place of the reference, while the invited player has a field of
    // their own.
    call.reference = requestId;
    call.invited = invited;
    CallWallet(std::move(call), std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::ClaimShareReward(const std::string& postId, const std::string& matchId,
                                       WalletCallback onSuccess, ErrorCallback onError) {
    InMemoryBackendStore::WalletCall call;
    call.op = "shareReward";
    call.reference = postId;
    call.matchId = matchId;
    CallWallet(std::move(call), std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::Purchase(const StoreReceipt& receipt, WalletCallback onSuccess, ErrorCallback onError) {
    InMemoryBackendStore::WalletCall call;
    call.op = "purchase";
    // Payload and signature are handed over unread next to the receipt id, so a test's wallet can
    // accept or refuse them.
    call.reference = receipt.receiptId;
    call.signedPayload = receipt.signedPayload;
    call.signature = receipt.signature;
    CallWallet(std::move(call), std::move(onSuccess), std::move(onError));
}

void InMemoryBackend::ClaimAdReward(const AdCompletion& completion, WalletCallback onSuccess,
                                    ErrorCallback onError) {
    InMemoryBackendStore::WalletCall call;
    call.op = "adReward";
    // Fills the same three fields as Purchase, so the op is what tells an advert from a purchase
    // in the journal.
    call.reference = completion.completionId;
    call.signedPayload = completion.signedPayload;
    call.signature = completion.signature;
    CallWallet(std::move(call), std::move(onSuccess), std::move(onError));
}

}  // namespace tiravel::testing
