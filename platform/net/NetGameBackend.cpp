/*
 * Turns the backend's operations into named JSON requests on one shared connection and their
 * answers back into typed results. The public methods do little more than build arguments; they
 * pass them to SignIn, CallWallet or CallDone, or straight to Call, which sends the request and
 * separates errors from results. Answers are parsed inside Call's try block, so a missing or
 * mistyped field reaches the caller's error callback rather than escaping as a JSON exception. A
 * sign-in that succeeds also leaves on the connection the request with which a later connection
 * signs in again.
 */
#include "platform/net/NetGameBackend.h"

namespace tiravel::net {

using nlohmann::json;

namespace {

constexpr const char* kPath = "/backend";

// Reports an unreadable answer through the same error type as a refusal by the server, so callers
// need one error path. The message carries the operation and the parser's own text, which names
// the field or type that did not fit.
BackendError Malformed(const std::string& op, const std::exception& error) {
    return ToBackendError(RpcError::From(ClientErrors::MalformedReply,
                                         "the answer to " + op + " could not be read: " + error.what()));
}

// The "value" of a record is required: at() throws when it is missing and get() when it is not a
// string. One bad record therefore fails the whole read, and the caller gets an error instead of a
// partial map.
UserDataMap ReadUserData(const json& data) {
    UserDataMap map;
    for (const auto& [key, record] : data.items()) {
        UserDataRecord read;
        read.value = record.at("value").get<std::string>();
        // Whole-number division drops the remainder, so 1999 becomes 1. A record without the field
        // gets 0.
        read.lastUpdated = record.value("lastUpdated", std::int64_t{0}) / 1000;
        // The exact string "Private" is what makes a record private; a missing or different
        // permission reads as Public. UpdateUserData writes the same two words.
        read.visibility = record.value("permission", std::string("Public")) == "Private"
                              ? UserDataVisibility::Private
                              : UserDataVisibility::Public;
        map.emplace(key, std::move(read));
    }
    return map;
}

// One reader serves the wallet operations, whose answers differ in their fields. "values" must be
// there, and so must the amount when a field is named for it; the rest fall back to defaults when
// the answer lacks them.
WalletReply ReadWalletReply(const json& result, const char* amountField) {
    WalletReply reply;
    for (const auto& [key, value] : result.at("values").items()) {
        reply.values.emplace(key, value.get<std::string>());
    }
    reply.repeated = result.value("repeated", false);
    reply.matchId = result.value("matchId", std::string());
    reply.state = result.value("state", std::string());
    if (amountField != nullptr) {
        // With a name given, an answer without that amount is malformed. A null name, as Settle
        // and UsePowerUp pass, skips this and leaves reply.amount at its initial value.
        reply.amount = result.at(amountField).get<std::int64_t>();
    }
    reply.seats = result.value("seats", 0);
    // The fallback is -1 and not 0, so that an answer without a sector cannot be taken for one
    // that names sector 0.
    reply.sector = result.value("sector", -1);
    reply.nextFreeSpinAt = result.value("nextFreeSpinAt", std::int64_t{0});
    reply.nextFreeSpinTicks = result.value("nextFreeSpinTicks", std::string());
    reply.productId = result.value("productId", std::string());
    return reply;
}

}  // namespace

// The details travel on as JSON text. Null details become an empty string, because dump() would
// otherwise give the four letters "null".
BackendError ToBackendError(const RpcError& error) {
    return {error.message, error.name, error.code,
            error.details.is_null() ? std::string() : error.details.dump()};
}

// The Object base is constructed before connection_, so id() can already be used here. The
// listener is left empty: this client works from the answers to its own calls and handles neither
// pushes nor a notice of closing.
NetGameBackend::NetGameBackend(NetworkThread& thread, MainThreadDispatcher& dispatcher,
                               ClientSettings settings)
    : connection_(RpcConnection::Create(thread, dispatcher, std::move(settings), kPath, id(), {})) {}

NetGameBackend::~NetGameBackend() {
    // Closed explicitly, because dropping this pointer need not destroy the connection: the
    // callback of a waiting sign-in holds a shared pointer to it as well.
    connection_->Close();
}

// The path every operation here takes. The reply handler owns copies of the operation name and
// both callbacks and does not capture this, so nothing in it refers back to the backend object.
void NetGameBackend::Call(const std::string& op, json args, std::function<void(const json&)> onResult,
                          ErrorCallback onError) {
    connection_->Request(
        op, std::move(args),
        [op, onResult = std::move(onResult), onError = std::move(onError)](const RpcReply& reply) {
            // An error reply never reaches onResult, so the parsers need not test for one. Without
            // an error callback the failure is dropped silently.
            if (reply.error) {
                if (onError) {
                    onError(ToBackendError(*reply.error));
                }
                return;
            }
            // onResult is called without a test for empty, so a caller must pass one; the optional
            // callbacks are tested inside the lambdas. JSON exceptions alone are turned into an
            // error here, other kinds pass through.
            try {
                onResult(reply.result);
            } catch (const json::exception& error) {
                if (onError) {
                    onError(Malformed(op, error));
                }
            }
        });
}

// Takes two requests: the one sent now, and the one a new connection opens with later. The second
// is handed over only after a successful answer has been read, so a failed sign-in leaves the
// previous opening request in place.
void NetGameBackend::SignIn(const std::string& op, json args, std::string again, json againArgs,
                            ResultCallback<LoginResult> onSuccess, ErrorCallback onError) {
    Call(
        op, std::move(args),
        [connection = connection_, again = std::move(again), againArgs = std::move(againArgs),
         onSuccess = std::move(onSuccess)](const json& result) {
            // An answer without a playerId throws on this line, before SetOpening, and ends in
            // onError. A missing "newlyCreated" counts as false.
            LoginResult login{result.at("playerId").get<std::string>(), result.value("newlyCreated", false)};
            // Set before the caller hears of the success, so that calls made from onSuccess are
            // already backed by this player's opening request.
            connection->SetOpening(again, againArgs);
            if (onSuccess) {
                onSuccess(login);
            }
        },
        std::move(onError));
}

// For operations whose answer holds nothing the caller needs. The result is not looked at, so a
// reply without an error counts as done whatever it contains.
void NetGameBackend::CallDone(const std::string& op, json args, DoneCallback onSuccess,
                              ErrorCallback onError) {
    Call(
        op, std::move(args),
        [onSuccess = std::move(onSuccess)](const json&) {
            if (onSuccess) {
                onSuccess();
            }
        },
        std::move(onError));
}

// amountField is kept as a bare pointer until the answer arrives, so it must outlive the request.
// The callers pass string literals or null, which do; a pointer into a temporary string would not.
void NetGameBackend::CallWallet(const std::string& op, json args, const char* amountField,
                                WalletCallback onSuccess, ErrorCallback onError) {
    Call(
        op, std::move(args),
        [amountField, onSuccess = std::move(onSuccess)](const json& result) {
            // Read even when there is no success callback, so that a malformed answer still
            // reaches onError.
            const WalletReply reply = ReadWalletReply(result, amountField);
            if (onSuccess) {
                onSuccess(reply);
            }
        },
        std::move(onError));
}

void NetGameBackend::LoginWithCustomId(const std::string& titleId, const std::string& customId,
                                       bool createAccount, ResultCallback<LoginResult> onSuccess,
                                       ErrorCallback onError) {
    // Signing in again never makes a new account: one that is gone stays gone.
    SignIn("loginWithCustomId",
           {{"titleId", titleId}, {"customId", customId}, {"createAccount", createAccount}},
           "loginWithCustomId", {{"titleId", titleId}, {"customId", customId}, {"createAccount", false}},
           std::move(onSuccess), std::move(onError));
}

void NetGameBackend::LoginWithEmailAddress(const std::string& titleId, const std::string& email,
                                           const std::string& password, ResultCallback<LoginResult> onSuccess,
                                           ErrorCallback onError) {
    // One object serves both requests: it has no createAccount flag to switch off, so signing in
    // again repeats this sign-in unchanged.
    const json args = {{"titleId", titleId}, {"email", email}, {"password", password}};
    SignIn("loginWithEmail", args, "loginWithEmail", args, std::move(onSuccess), std::move(onError));
}

void NetGameBackend::RegisterUser(const std::string& titleId, const std::string& email,
                                  const std::string& password, ResultCallback<LoginResult> onSuccess,
                                  ErrorCallback onError) {
    // Once registered, the account signs in like any other.
    const json args = {{"titleId", titleId}, {"email", email}, {"password", password}};
    SignIn("register", args, "loginWithEmail", args, std::move(onSuccess), std::move(onError));
}

void NetGameBackend::LoginWithSocialToken(const std::string& titleId, const std::string& accessToken,
                                          bool createAccount, ResultCallback<LoginResult> onSuccess,
                                          ErrorCallback onError) {
    // As with the custom id, the caller's createAccount goes into the first request only; the
    // repeated one carries false.
    SignIn("loginWithSocial",
           {{"titleId", titleId}, {"accessToken", accessToken}, {"createAccount", createAccount}},
           "loginWithSocial", {{"titleId", titleId}, {"accessToken", accessToken}, {"createAccount", false}},
           std::move(onSuccess), std::move(onError));
}

void NetGameBackend::LinkSocialAccount(const std::string& accessToken, bool forceLink, DoneCallback onSuccess,
                                       ErrorCallback onError) {
    CallDone("linkSocial", {{"accessToken", accessToken}, {"forceLink", forceLink}}, std::move(onSuccess),
             std::move(onError));
}

void NetGameBackend::GetUserData(const std::string& playerId, ResultCallback<UserDataMap> onSuccess,
                                 ErrorCallback onError) {
    Call(
        "getUserData", {{"playerId", playerId}},
        [onSuccess = std::move(onSuccess)](const json& result) {
            // An empty "data" object gives an empty map, while a missing one is an error.
            const UserDataMap data = ReadUserData(result.at("data"));
            if (onSuccess) {
                onSuccess(data);
            }
        },
        std::move(onError));
}

void NetGameBackend::UpdateUserData(const std::map<std::string, std::string>& values,
                                    UserDataVisibility visibility, DoneCallback onSuccess,
                                    ErrorCallback onError) {
    // The map becomes a JSON object with one key per entry. One permission covers the whole batch,
    // so entries of different visibility need separate calls.
    CallDone(
        "updateUserData",
        {{"data", values}, {"permission", visibility == UserDataVisibility::Private ? "Private" : "Public"}},
        std::move(onSuccess), std::move(onError));
}

void NetGameBackend::UpdateDisplayName(const std::string& displayName, DoneCallback onSuccess,
                                       ErrorCallback onError) {
    CallDone("updateDisplayName", {{"displayName", displayName}}, std::move(onSuccess), std::move(onError));
}

void NetGameBackend::SendAccountRecoveryEmail(const std::string& titleId, const std::string& email,
                                              DoneCallback onSuccess, ErrorCallback onError) {
    CallDone("sendRecoveryEmail", {{"titleId", titleId}, {"email", email}}, std::move(onSuccess),
             std::move(onError));
}

void NetGameBackend::GetFriendsList(bool includeSocialFriends,
                                    ResultCallback<std::vector<FriendInfo>> onSuccess,
                                    ErrorCallback onError) {
    Call(
        "getFriends", {{"includeSocialFriends", includeSocialFriends}},
        [onSuccess = std::move(onSuccess)](const json& result) {
            std::vector<FriendInfo> friends;
            for (const json& listed : result.at("friends")) {
                // Only playerId is required. A source other than "social", or none, leaves the
                // social flag false, and a friend is watchable only when the answer says so.
                friends.push_back(
                    {listed.at("playerId").get<std::string>(), listed.value("displayName", std::string()),
                     listed.value("source", std::string()) == "social", listed.value("watchable", false)});
            }
            if (onSuccess) {
                onSuccess(friends);
            }
        },
        std::move(onError));
}

void NetGameBackend::AddFriend(const std::string& friendPlayerId, DoneCallback onSuccess,
                               ErrorCallback onError) {
    CallDone("addFriend", {{"playerId", friendPlayerId}}, std::move(onSuccess), std::move(onError));
}

void NetGameBackend::RemoveFriend(const std::string& friendPlayerId, DoneCallback onSuccess,
                                  ErrorCallback onError) {
    CallDone("removeFriend", {{"playerId", friendPlayerId}}, std::move(onSuccess), std::move(onError));
}

void NetGameBackend::GetRealtimeToken(const std::string& realtimeAppId, ResultCallback<std::string> onSuccess,
                                      ErrorCallback onError) {
    Call(
        "getRealtimeToken", {{"appId", realtimeAppId}},
        [onSuccess = std::move(onSuccess)](const json& result) {
            const std::string token = result.at("token").get<std::string>();
            if (onSuccess) {
                onSuccess(token);
            }
        },
        std::move(onError));
}

void NetGameBackend::GetCatalogue(ResultCallback<EconomyCatalogue> onSuccess, ErrorCallback onError) {
    // json::object() sends an empty object as the arguments; a default-constructed json would be
    // null.
    Call(
        "getCatalogue", json::object(),
        [onSuccess = std::move(onSuccess)](const json& result) {
            // The prices and wheel fields are all read with at(), so the caller gets a complete
            // catalogue or an error, never one with gaps.
            EconomyCatalogue catalogue;
            catalogue.chatPackPrices = result.at("chatPackPrices").get<std::vector<std::int64_t>>();
            catalogue.emojiPackPrices = result.at("emojiPackPrices").get<std::vector<std::int64_t>>();
            const json& wheel = result.at("wheel");
            catalogue.paidSpinCost = wheel.at("paidSpinCost").get<std::int64_t>();
            catalogue.freeSpinIntervalSeconds = wheel.at("freeSpinIntervalSeconds").get<std::int64_t>();
            for (const json& sector : wheel.at("sectors")) {
                // Appended in the order of the answer, so a position in wheelSectors equals the
                // position in the server's list.
                catalogue.wheelSectors.push_back(
                    {sector.at("coins").get<std::int64_t>(), sector.at("weight").get<std::int64_t>()});
            }
            if (onSuccess) {
                onSuccess(catalogue);
            }
        },
        std::move(onError));
}

void NetGameBackend::StakeRoom(const std::string& room, WalletCallback onSuccess, ErrorCallback onError) {
    // "stake" appears twice with different meanings: first the operation, then the field of the
    // answer that holds the amount.
    CallWallet("stake", {{"room", room}}, "stake", std::move(onSuccess), std::move(onError));
}

void NetGameBackend::StakeOffline(const std::string& reference, int seats, WalletCallback onSuccess,
                                  ErrorCallback onError) {
    // The same operation as StakeRoom, told apart by its arguments: a reason, a reference and the
    // number of seats take the place of the room.
    CallWallet("stake", {{"reason", "offline"}, {"reference", reference}, {"seats", seats}}, "stake",
               std::move(onSuccess), std::move(onError));
}

void NetGameBackend::Settle(const std::string& matchId, const std::vector<std::string>& order, bool stalemate,
                            WalletCallback onSuccess, ErrorCallback onError) {
    // The order goes out as a JSON array in the sequence given. No amount is named, so the caller
    // reads the outcome from the other fields of the reply.
    CallWallet("settle", {{"matchId", matchId}, {"order", order}, {"stalemate", stalemate}}, nullptr,
               std::move(onSuccess), std::move(onError));
}

void NetGameBackend::BuyPack(PackList list, int index, const std::string& reference, WalletCallback onSuccess,
                             ErrorCallback onError) {
    // A list other than Chats is sent as "emoji", so a further PackList value would need its own
    // name here.
    CallWallet(
        "buyPack",
        {{"pack", list == PackList::Chats ? "chat" : "emoji"}, {"index", index}, {"reference", reference}},
        "price", std::move(onSuccess), std::move(onError));
}

void NetGameBackend::UsePowerUp(PowerUp powerUp, int count, const std::string& reference,
                                WalletCallback onSuccess, ErrorCallback onError) {
    // What is not SuperSix goes out as "Immunity"; a new PowerUp must be given its own name here
    // or it would be sent as that one.
    CallWallet("usePowerUp",
               {{"powerUp", powerUp == PowerUp::SuperSix ? "SuperSix" : "Immunity"},
                {"count", count},
                {"reference", reference}},
               nullptr, std::move(onSuccess), std::move(onError));
}

void NetGameBackend::SpinWheel(WheelSpin kind, const std::string& reference, WalletCallback onSuccess,
                               ErrorCallback onError) {
    // "prize" is required in the answer to free and paid spins alike.
    CallWallet("spinWheel", {{"kind", kind == WheelSpin::Free ? "free" : "paid"}, {"reference", reference}},
               "prize", std::move(onSuccess), std::move(onError));
}

void NetGameBackend::ClaimLinkBonus(WalletCallback onSuccess, ErrorCallback onError) {
    CallWallet("linkBonus", json::object(), "bonus", std::move(onSuccess), std::move(onError));
}

void NetGameBackend::ClaimInviteReward(const std::string& requestId, const std::string& invited,
                                       WalletCallback onSuccess, ErrorCallback onError) {
    CallWallet("inviteReward", {{"request", requestId}, {"to", invited}}, "reward", std::move(onSuccess),
               std::move(onError));
}

void NetGameBackend::ClaimShareReward(const std::string& postId, const std::string& matchId,
                                      WalletCallback onSuccess, ErrorCallback onError) {
    CallWallet("shareReward", {{"postId", postId}, {"matchId", matchId}}, "reward", std::move(onSuccess),
               std::move(onError));
}

void NetGameBackend::Purchase(const StoreReceipt& receipt, WalletCallback onSuccess, ErrorCallback onError) {
    // The inner braces make "receipt" a nested object with two fields. The signed payload is
    // passed on as it is, since parsing it and writing it out again could change the text the
    // signature was made for.
    CallWallet("purchase",
               {{"receipt", {{"payload", receipt.signedPayload}, {"signature", receipt.signature}}}},
               "granted", std::move(onSuccess), std::move(onError));
}

void NetGameBackend::ClaimAdReward(const AdCompletion& completion, WalletCallback onSuccess,
                                   ErrorCallback onError) {
    // Has the shape of Purchase, with the proof under "completion" and the amount read from
    // "reward".
    CallWallet("adReward",
               {{"completion", {{"payload", completion.signedPayload}, {"signature", completion.signature}}}},
               "reward", std::move(onSuccess), std::move(onError));
}

}  // namespace tiravel::net
