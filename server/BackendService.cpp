/*
 * Carries out the named operations of a client's request: sign-in, player data, friends, realtime
 * tokens and the coin economy. Run looks the name up in the operations table, refuses it when it
 * needs a signed-in player and the session has none, and calls the handler with typed arguments.
 * The sign-in handlers end in SignedIn, which gives the session the player id that later
 * operations act as. Handlers check the arguments, then turn to storage for records and to the
 * wallet for coins; their refusals travel as ServiceError exceptions. The wallet is also lent to
 * the room board while this service lives.
 */
#include "server/BackendService.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/OpaqueToken.h"
#include "server/Secrets.h"
#include "server/WebText.h"
#include "server/economy/EconomyKeys.h"
#include "server/redis/RedisAttemptLimiter.h"

namespace tiravel::server {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxIdLength = 128;
constexpr std::size_t kMaxEmailLength = 254;
constexpr std::size_t kMinPasswordLength = 6;
constexpr std::size_t kMaxPasswordLength = 128;
// An upper bound, not an exact length: shorter text passes the argument check and is left to
// OpaqueToken::Parse.
constexpr std::size_t kTokenLength = 76;
// Both words are compared exactly, case included, in what a client sends; kPublic is also compared
// with what storage gives back.
const std::string kPublic = "Public";
const std::string kPrivate = "Private";

std::string LowerCase(std::string text) {
    // std::tolower is undefined for negative values other than EOF, which a plain char can hold
    // for bytes above 0x7F, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An address is looked up without regard to case; it needs one '@' with text on both sides and no blanks.
std::string NormalisedEmail(const Arguments& args) {
    // Three is the shortest form that can pass, as in "a@b": the '@' is at 1, and 1 + 1 < 3. "ab@"
    // fails because 2 + 1 is not below 3.
    const std::string email = args.String("email", 3, kMaxEmailLength);
    const std::size_t at = email.find('@');
    const bool wellFormed = at != std::string::npos && at > 0 && at + 1 < email.size() &&
                            email.find('@', at + 1) == std::string::npos &&
                            email.find(' ') == std::string::npos;
    if (!wellFormed) {
        ThrowInvalidArgument("email", "is not an e-mail address");
    }
    return LowerCase(email);
}

// Register and LoginWithEmail share these bounds, so a password of the wrong length is refused at
// sign-in before it reaches the attempt counters.
std::string Password(const Arguments& args) {
    return args.String("password", kMinPasswordLength, kMaxPasswordLength);
}

// The hash is made once, on the first call, from random text that is not kept, and the returned
// reference stays valid for the life of the process.
const std::string& DummyPasswordHash() {
    // Checked against when the address has no account, so both answers take as long.
    static const std::string hash = Secrets::HashPassword(Secrets::RandomHex(16));
    return hash;
}

// Another player's private records are left out without a mark, so the reader cannot tell a hidden
// key from one never written.
json UserDataJson(const UserData& data, bool own) {
    json records = json::object();
    for (const auto& [key, record] : data) {
        if (own || record.permission == kPublic) {
            records[key] = {{"value", record.value},
                            {"lastUpdated", record.lastUpdatedMilliseconds},
                            {"permission", record.permission}};
        }
    }
    return records;
}

// References name what an operation belongs to (a match, a spin, a purchase): what a retry sends again.
std::string Reference(const Arguments& args, std::string_view name = "reference") {
    return args.String(name, 1, 64);
}

// What a store or an advert network signed, as the client passes it on.
SignedDocument SignedArgument(const Arguments& args, std::string_view name) {
    constexpr std::size_t kMostPayloadBytes = 1024;
    constexpr std::size_t kMostSignatureBytes = 128;
    // Reads the nested object with the same accessors as the outer one. Only presence, type and
    // size are checked here; the signature itself is not examined but handed on to the wallet with
    // the payload.
    const Arguments document(args.Object(name));
    return {document.String("payload", 1, kMostPayloadBytes),
            document.String("signature", 1, kMostSignatureBytes)};
}

json CatalogueJson(const Catalogue& catalogue) {
    json prizes = json::object();
    // JSON object keys are text, so four seats become the key "4"; "other" joins them below and
    // cannot collide with a number.
    for (const auto& [seats, prize] : catalogue.prizesBySeats) {
        prizes[std::to_string(seats)] = {{"first", prize.firstTimesStake},
                                         {"second", prize.secondTimesStake}};
    }
    prizes["other"] = {{"first", catalogue.otherPrizes.firstTimesStake},
                       {"second", catalogue.otherPrizes.secondTimesStake}};
    // json::array() keeps an empty list as [], where a default-made json would be sent as null.
    json sectors = json::array();
    for (const Catalogue::WheelSector& sector : catalogue.wheelSectors) {
        sectors.push_back({{"coins", sector.coins}, {"weight", sector.weight}});
    }
    return {
        {"initialCoins", {{"guest", catalogue.initialCoinsGuest}, {"social", catalogue.initialCoinsSocial}}},
        {"tableStakes", catalogue.tableStakes},
        {"offlineStake", catalogue.offlineStake},
        {"prizes", prizes},
        {"chatPackPrices", catalogue.chatPackPrices},
        {"emojiPackPrices", catalogue.emojiPackPrices},
        {"wheel",
         {{"paidSpinCost", catalogue.paidSpinCost},
          {"freeSpinIntervalSeconds", catalogue.freeSpinIntervalSeconds},
          {"sectors", sectors}}},
        {"linkBonus", catalogue.linkBonus},
        {"inviteReward", catalogue.inviteReward},
        {"shareReward", catalogue.shareReward},
        {"shareRewardsPerDay", catalogue.shareRewardsPerDay},
        {"adReward", catalogue.adReward},
        {"adRewardsPerDay", catalogue.adRewardsPerDay},
        {"storeProducts", catalogue.StoreProductsJson()},
        {"unconfirmedGainPerDay", catalogue.unconfirmedGainPerDay}};
}

ServiceError NotSignedIn() {
    return ServiceError(ErrorCode::NotSignedIn, "sign in first: this operation acts as the signed-in player");
}

}  // namespace

// Members are initialised in the order the class declares them, not the order of this list, so
// limits must be declared ahead of the attempt counter that reads it, and the wallet ahead of
// settlements. In these initialisers, context means the parameter. The flag beside each handler in
// the table is needsSignIn; a new operation that acts as the player has to set it.
BackendService::BackendService(ServerContext& context, Wallet::Signers signers,
                               std::shared_ptr<SignInAllowance> signIns)
    : BlockingService(context.blockingWork),
      context(context),
      limits(context.config.limits),
      mailer(context.config.outboxDirectory, context.config.mailFrom),
      signIns(std::move(signIns)),
      failedPasswordsPerAccount(MakeAttemptCounter(context.redis, context.clock, "failed-passwords",
                                                   limits.failedPasswordsPerAccount, limits.signInWindow)),
      rooms(context.rooms),
      wallet(context.storage, Catalogue::InForce(context.config.catalogueFile), context.clock, context.rooms,
             std::move(signers)),
      settlements(wallet),
      operations{
          {"loginWithCustomId", {&BackendService::LoginWithCustomId, false}},
          {"loginWithEmail", {&BackendService::LoginWithEmail, false}},
          {"register", {&BackendService::Register, false}},
          {"loginWithSocial", {&BackendService::LoginWithSocial, false}},
          {"sendRecoveryEmail", {&BackendService::SendRecoveryEmail, false}},
          {"linkSocial", {&BackendService::LinkSocial, true}},
          {"getUserData", {&BackendService::GetUserData, true}},
          {"updateUserData", {&BackendService::UpdateUserData, true}},
          {"updateDisplayName", {&BackendService::UpdateDisplayName, true}},
          {"getFriends", {&BackendService::GetFriends, true}},
          {"addFriend", {&BackendService::AddFriend, true}},
          {"removeFriend", {&BackendService::RemoveFriend, true}},
          {"getRealtimeToken", {&BackendService::GetRealtimeToken, true}},
          {"getCatalogue", {&BackendService::GetCatalogue, true}},
          {"getLedger", {&BackendService::GetLedger, true}},
          {"stake", {&BackendService::Stake, true}},
          {"settle", {&BackendService::Settle, true}},
          {"buyPack", {&BackendService::BuyPack, true}},
          {"usePowerUp", {&BackendService::UsePowerUp, true}},
          {"spinWheel", {&BackendService::SpinWheel, true}},
          {"linkBonus", {&BackendService::LinkBonus, true}},
          {"inviteReward", {&BackendService::InviteReward, true}},
          {"shareReward", {&BackendService::ShareReward, true}},
          {"purchase", {&BackendService::Purchase, true}},
          {"adReward", {&BackendService::AdReward, true}},
      } {
    // Done in the body, when both members are fully built, because the board receives their
    // addresses.
    rooms.OfferWallet(&wallet, &settlements);
}

// A destructor's body runs before the members are destroyed, so the pointers are withdrawn from
// the board while the wallet and the settlements still exist.
BackendService::~BackendService() {
    // The board outlives the services.
    rooms.OfferWallet(nullptr, nullptr);
}

json BackendService::Run(Session& session, const Request& request) {
    // The name must be one in the table: the result of find is used without a test for end().
    const OperationEntry& operation = operations.find(request.op)->second;
    // Handlers that act as the player dereference SignedInPlayer() without a test of their own and
    // rely on this one. Clearing the flag of such an operation would let it run with no player to
    // read.
    if (operation.needsSignIn && !session.SignedInPlayer()) {
        throw NotSignedIn();
    }
    // Arguments keeps a reference to request.args, so the request has to outlive the call.
    return (this->*operation.run)(session, Arguments(request.args));
}

// The gate in front of every operation that works without a sign-in. The handlers call it after
// reading their own arguments, and the title is compared first, so a malformed request or one for
// another title is refused before the peer's address is put to signIns.
void BackendService::AdmitSignIn(Session& session, const Arguments& args) {
    const std::string titleId = args.String("titleId", 1, kMaxIdLength);
    if (titleId != context.config.titleId) {
        throw ServiceError(ErrorCode::InvalidTitleId, "this server does not serve that title",
                           {{"titleId", titleId}});
    }
    signIns->Admit(session.PeerAddress());
}

// The common end of the sign-in handlers. The wallet comes before the session: if the grant
// throws, the session's signed-in player is left as it was, and the client can sign in again. The
// grant is requested on every sign-in, not just for a new account, so it does not depend on
// newlyCreated.
json BackendService::SignedIn(Session& session, const std::string& playerId, bool newlyCreated,
                              bool socialAccount) {
    wallet.GrantInitialRecord(playerId, socialAccount);
    session.SetSignedInPlayer(playerId);
    spdlog::info("connection {} signed in as {}{}", session.ConnectionId(), playerId,
                 newlyCreated ? " (new)" : "");
    return {{"playerId", playerId}, {"newlyCreated", newlyCreated}};
}

json BackendService::LoginWithCustomId(Session& session, const Arguments& args) {
    const std::string customId = args.String("customId", 1, kMaxIdLength);
    const bool create = args.Bool("createAccount", false);
    AdmitSignIn(session, args);
    const std::optional<SignInResult> account =
        context.storage.SignInWithCustomId(customId, create, context.clock.NowMilliseconds());
    // No value means the id is unknown and no account was made for it; with createAccount left
    // out, it defaults to false.
    if (!account) {
        throw ServiceError(ErrorCode::AccountNotFound, "no account has this custom id");
    }
    return SignedIn(session, account->playerId, account->newlyCreated);
}

json BackendService::LoginWithEmail(Session& session, const Arguments& args) {
    const std::string email = NormalisedEmail(args);
    const std::string password = Password(args);
    AdmitSignIn(session, args);
    // Asked before the password is verified, so a blocked account costs no hashing, and even the
    // right password is refused until the window ends.
    if (failedPasswordsPerAccount->IsBlocked(email)) {
        // The length of a whole window, not what is left of it, so the real wait may be shorter.
        throw ServiceError(ErrorCode::TooManySignInAttempts, "too many failed sign-ins to this account",
                           {{"retryAfterSeconds", limits.signInWindow.count()}});
    }
    const std::optional<EmailAccount> account = context.storage.FindEmailAccount(email);
    // Verified even when there is no account, against the dummy hash. Moving the test for a
    // missing account above this line would make unknown addresses answer sooner.
    const bool valid =
        Secrets::VerifyPassword(account ? account->passwordHash : DummyPasswordHash(), password);
    if (!account || !valid) {
        // Failures are counted for addresses without an account too, so they become blocked just
        // as real ones do, and the error below does not say which part was wrong.
        failedPasswordsPerAccount->Count(email);
        throw ServiceError(ErrorCode::InvalidEmailOrPassword, "Invalid email address or password");
    }
    return SignedIn(session, account->playerId, false);
}

json BackendService::Register(Session& session, const Arguments& args) {
    const std::string email = NormalisedEmail(args);
    const std::string password = Password(args);
    AdmitSignIn(session, args);
    const std::string playerId = context.storage.CreateEmailAccount(email, Secrets::HashPassword(password),
                                                                    context.clock.NowMilliseconds());
    // Called for its effects on the wallet and the session; its answer is dropped, since a
    // registration is new by definition and reports the id alone.
    SignedIn(session, playerId, true);
    return {{"playerId", playerId}};
}

// Text that does not parse and a token that storage does not accept end in the same error. Storage
// is given the token's id and a digest of its secret, never the secret itself.
std::string BackendService::VerifiedSocialId(const std::string& accessToken) {
    const std::optional<OpaqueToken> token = OpaqueToken::Parse(accessToken);
    std::optional<std::string> socialId;
    if (token) {
        socialId = context.storage.VerifySocialToken(token->id, token->SecretDigest(),
                                                     context.clock.NowMilliseconds());
    }
    if (!socialId) {
        throw ServiceError(ErrorCode::InvalidToken, "the social access token is not valid");
    }
    return *socialId;
}

json BackendService::LoginWithSocial(Session& session, const Arguments& args) {
    const std::string accessToken = args.String("accessToken", 1, kTokenLength);
    const bool create = args.Bool("createAccount", false);
    // Runs before the token is verified, so attempts with invalid tokens go through the same gate
    // as good ones.
    AdmitSignIn(session, args);
    const std::string socialId = VerifiedSocialId(accessToken);
    const std::optional<SignInResult> account =
        context.storage.SignInWithSocialId(socialId, create, context.clock.NowMilliseconds());
    if (!account) {
        throw ServiceError(ErrorCode::AccountNotFound, "no account is linked to this social account");
    }
    // The last argument marks a social account for the initial grant; the other sign-in handlers
    // do not pass it, so they get the default.
    json result = SignedIn(session, account->playerId, account->newlyCreated, true);
    result["socialId"] = socialId;
    return result;
}

// Binds the social identity to the player already signed in; the session keeps its player. No
// coins move here: the bonus for linking is the separate linkBonus operation.
json BackendService::LinkSocial(Session& session, const Arguments& args) {
    const std::string socialId = VerifiedSocialId(args.String("accessToken", 1, kTokenLength));
    context.storage.LinkSocialId(*session.SignedInPlayer(), socialId, args.Bool("forceLink", false));
    return {{"socialId", socialId}};
}

json BackendService::GetUserData(Session& session, const Arguments& args) {
    const std::string self = *session.SignedInPlayer();
    const std::string playerId = args.Has("playerId") ? args.String("playerId", 1, kMaxIdLength) : self;
    UserData data = context.storage.GetUserData(playerId);
    if (args.Has("keys")) {
        const json& keys = args.Array("keys");
        // Keeps the records named in "keys". An empty list therefore returns no records, an
        // unknown key is simply absent from the answer, and an element that is not a string
        // matches nothing.
        std::erase_if(data, [&keys](const auto& entry) {
            return std::find(keys.begin(), keys.end(), json(entry.first)) == keys.end();
        });
    }
    // Ownership is decided by comparing ids, so a player who names their own id still sees their
    // private records.
    return {{"playerId", playerId}, {"data", UserDataJson(data, playerId == self)}};
}

// Checks every entry before anything is stored, so one bad key or value refuses the whole write.
// Lengths are counted in bytes.
std::map<std::string, std::string> BackendService::ValidatedUserData(const Arguments& args) const {
    const json& data = args.Object("data");
    if (data.empty()) {
        ThrowInvalidArgument("data", "must name at least one key");
    }
    // Counts the keys as sent: economy keys, which UpdateUserData drops later, use up the
    // allowance as well.
    if (data.size() > limits.maxKeysPerWrite) {
        throw ServiceError(ErrorCode::DataLimitExceeded,
                           "at most " + std::to_string(limits.maxKeysPerWrite) + " keys per write",
                           {{"maxKeysPerWrite", limits.maxKeysPerWrite}});
    }
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : data.items()) {
        if (key.empty() || key.size() > limits.maxKeyLength || !IsPrintableText(key)) {
            throw ServiceError(ErrorCode::DataLimitExceeded,
                               "keys are 1 to " + std::to_string(limits.maxKeyLength) + " printable bytes",
                               {{"maxKeyLength", limits.maxKeyLength}});
        }
        // Has to precede the checks below, because get_ref throws nlohmann's own type error on a
        // value that is not a string.
        if (!value.is_string()) {
            ThrowInvalidArgument("data." + key, "must be a string");
        }
        if (value.get_ref<const std::string&>().find('\0') != std::string::npos) {
            // PostgreSQL text cannot hold a NUL, and a value is stored whole or not at all.
            ThrowInvalidArgument("data." + key, "must not contain the NUL character");
        }
        if (value.get_ref<const std::string&>().size() > limits.maxValueLength) {
            throw ServiceError(ErrorCode::DataLimitExceeded,
                               "values are at most " + std::to_string(limits.maxValueLength) + " bytes",
                               {{"key", key}, {"maxValueLength", limits.maxValueLength}});
        }
        values.emplace(key, value.get<std::string>());
    }
    return values;
}

json BackendService::UpdateUserData(Session& session, const Arguments& args) {
    const std::string self = *session.SignedInPlayer();
    // Naming a player is allowed as long as it is the caller.
    if (args.Has("playerId") && args.String("playerId", 1, kMaxIdLength) != self) {
        throw ServiceError(ErrorCode::AccessDenied, "a player writes only their own user data");
    }
    // One permission covers all keys of the write, and leaving it out makes them readable by other
    // players.
    const std::string permission = args.Has("permission") ? args.String("permission", 1, 16) : kPublic;
    if (permission != kPublic && permission != kPrivate) {
        ThrowInvalidArgument("permission", "must be \"Public\" or \"Private\"");
    }
    std::map<std::string, std::string> values = ValidatedUserData(args);
    // Only the wallet's operations write the economy; the rest of the write is stored as asked.
    json ignored = json::array();
    // The predicate also records what it removes. Of three keys with one economy key among them,
    // two are stored and one is returned in ignoredKeys; the request still succeeds.
    std::erase_if(values, [&ignored](const auto& entry) {
        const bool economy = EconomyKeys::IsEconomyKey(entry.first);
        if (economy) {
            ignored.push_back(entry.first);
        }
        return economy;
    });
    // When nothing but economy keys was sent, storage is not called at all, and the answer lists
    // them as ignored.
    if (!values.empty()) {
        context.storage.UpdateUserData(self, values, permission, limits.maxKeysPerPlayer,
                                       context.clock.NowMilliseconds());
    }
    return {{"ignoredKeys", std::move(ignored)}};
}

json BackendService::UpdateDisplayName(Session& session, const Arguments& args) {
    const std::string displayName = args.String("displayName", 1, limits.maxDisplayNameLength);
    context.storage.SetDisplayName(*session.SignedInPlayer(), displayName);
    return {{"displayName", displayName}};
}

json BackendService::SendRecoveryEmail(Session& session, const Arguments& args) {
    const std::string email = NormalisedEmail(args);
    AdmitSignIn(session, args);
    const std::optional<EmailAccount> account = context.storage.FindEmailAccount(email);
    if (!account) {
        throw ServiceError(ErrorCode::AccountNotFound, "Account with specified email doesn't exist");
    }
    const OpaqueToken token = OpaqueToken::Generate();
    // The clock counts milliseconds, so the lifetime is converted before it is added: a lifetime
    // of one hour would put the expiry at now + 3600000.
    const auto lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(limits.recoveryLinkLifetime);
    const std::int64_t now = context.clock.NowMilliseconds();
    // Stored before the mail goes out, so the link already works when it arrives. Storage is
    // handed only the digest of the secret; the full token is in the mail alone.
    context.storage.StoreRecoveryToken(token.id, token.SecretDigest(), account->playerId,
                                       now + lifetime.count(), now);
    // The address is read again to mail it as the client typed it: the part before the '@' may be
    // case-sensitive to the receiving server, though the account was looked up in lower case.
    mailer.Send(args.String("email", 3, kMaxEmailLength),
                context.publicUrl + "/reset-password?token=" + WebText::UrlEncode(token.Text()));
    spdlog::info("recovery mail sent for player {}", account->playerId);
    return json::object();
}

json BackendService::GetFriends(Session& session, const Arguments& args) {
    const bool includeSocial = args.Bool("includeSocialFriends", false);
    json friends = json::array();
    for (const Friend& entry : context.storage.GetFriends(*session.SignedInPlayer(), includeSocial)) {
        json item = {{"playerId", entry.playerId},
                     {"displayName", entry.displayName},
                     {"source", entry.viaSocial ? "social" : "backend"}};
        // Optional fields are left out rather than sent empty: a friend without a social id has no
        // "socialId", and one not seated in a match has no "watchable" instead of false.
        if (!entry.socialId.empty()) {
            item["socialId"] = entry.socialId;
        }
        // A friend seated in a match under way here may be watched (/realtime watchMatch).
        if (context.runningMatches.SeatOf(entry.playerId)) {
            item["watchable"] = true;
        }
        friends.push_back(std::move(item));
    }
    return {{"friends", std::move(friends)}};
}

json BackendService::AddFriend(Session& session, const Arguments& args) {
    const std::string friendId = args.String("playerId", 1, kMaxIdLength);
    const std::string self = *session.SignedInPlayer();
    // Compared here so that a player's own id gets its own error and never reaches storage.
    if (friendId == self) {
        throw ServiceError(ErrorCode::CannotAddSelfAsFriend, "a player cannot befriend themselves");
    }
    context.storage.AddFriend(self, friendId, limits.maxFriendsPerPlayer, context.clock.NowMilliseconds());
    return json::object();
}

json BackendService::RemoveFriend(Session& session, const Arguments& args) {
    context.storage.RemoveFriend(*session.SignedInPlayer(), args.String("playerId", 1, kMaxIdLength));
    return json::object();
}

json BackendService::GetRealtimeToken(Session& session, const Arguments& args) {
    const std::string appId = args.String("appId", 1, kMaxIdLength);
    if (appId != context.config.realtimeAppId) {
        throw ServiceError(ErrorCode::InvalidAppId,
                           "tokens are issued for the realtime application of this title");
    }
    // The token is made out to the session's player; a request cannot name another one.
    const IssuedToken token = context.tokens.IssueRealtimeToken(*session.SignedInPlayer(), appId);
    return {{"token", token.token}, {"expiresAt", token.expiresAtMilliseconds}};
}

json BackendService::GetCatalogue(Session&, const Arguments&) {
    // Taken from the wallet rather than read from the configuration again, so clients see the
    // catalogue that the wallet itself holds.
    return CatalogueJson(wallet.Prices());
}

json BackendService::GetLedger(Session& session, const Arguments& args) {
    constexpr std::int64_t kMostRows = 500;
    // A limit outside 1 to 500 is refused, not clamped: 501 throws, while leaving it out gives at
    // most 100 rows.
    const std::int64_t most = args.Has("limit") ? args.Integer("limit", 1, kMostRows) : 100;
    json rows = json::array();
    for (const LedgerEntry& entry :
         context.storage.GetLedger(*session.SignedInPlayer(), static_cast<std::size_t>(most))) {
        rows.push_back({{"key", entry.row.key},
                        {"delta", entry.row.delta},
                        {"balance", entry.balance},
                        {"reason", entry.row.reason},
                        {"reference", entry.row.reference},
                        {"time", entry.atMilliseconds}});
    }
    return {{"rows", std::move(rows)}};
}

json BackendService::Stake(Session& session, const Arguments& args) {
    // A request without a reason is a room stake. An offline stake carries a reference and a seat
    // count, a room stake just the room's id; in neither case does the client name the amount.
    const std::string reason = args.Has("reason") ? args.String("reason", 1, 16) : "room";
    if (reason == "offline") {
        const auto seats = static_cast<int>(args.Integer("seats", 2, 4));
        return wallet.StakeOffline(*session.SignedInPlayer(), Reference(args), seats);
    }
    if (reason != "room") {
        ThrowInvalidArgument("reason", "must be \"room\" or \"offline\"");
    }
    return wallet.StakeRoom(*session.SignedInPlayer(), args.String("room", 1, kMaxIdLength));
}

json BackendService::Settle(Session& session, const Arguments& args) {
    constexpr std::size_t kMostSeats = 16;
    const json& order = args.Array("order");
    // Bounds the list before the loop, whose search for duplicates goes through all earlier seats
    // for each new one. An empty order passes and reaches the wallet as no seats.
    if (order.size() > kMostSeats) {
        ThrowInvalidArgument("order", "lists at most 16 seats");
    }
    std::vector<std::string> seats;
    for (const json& seat : order) {
        // The type test comes first because get_ref throws on anything but a string. With ["a",
        // "b", "a"] the third seat is found among the first two and the whole order is refused.
        if (!seat.is_string() || seat.get_ref<const std::string&>().empty() ||
            seat.get_ref<const std::string&>().size() > kMaxIdLength ||
            std::find(seats.begin(), seats.end(), seat.get<std::string>()) != seats.end()) {
            ThrowInvalidArgument("order", "must list distinct seat ids of 1 to 128 bytes");
        }
        seats.push_back(seat.get<std::string>());
    }
    return wallet.Settle(*session.SignedInPlayer(), args.String("matchId", 1, kMaxIdLength), seats,
                         args.Bool("stalemate", false));
}

json BackendService::BuyPack(Session& session, const Arguments& args) {
    const std::string pack = args.String("pack", 1, 16);
    if (pack != "chat" && pack != "emoji") {
        ThrowInvalidArgument("pack", "must be \"chat\" or \"emoji\"");
    }
    // The bound of 1000 limits the number sent, not the packs on offer, whose prices are in the
    // catalogue. The client sends the index and no price.
    return wallet.BuyPack(*session.SignedInPlayer(),
                          pack == "chat" ? EconomyKeys::kChats : EconomyKeys::kEmoji,
                          args.Integer("index", 0, 1000), Reference(args));
}

json BackendService::UsePowerUp(Session& session, const Arguments& args) {
    const std::string powerUp = args.String("powerUp", 1, 16);
    // The message below spells the two names out, so it has to follow any change to these
    // constants.
    if (powerUp != EconomyKeys::kSuperSix && powerUp != EconomyKeys::kImmunity) {
        ThrowInvalidArgument("powerUp", "must be \"SuperSix\" or \"Immunity\"");
    }
    constexpr std::int64_t kMostAtOnce = 100;
    // Leaving the count out uses one; 0 or 101 is refused rather than adjusted.
    const std::int64_t count = args.Has("count") ? args.Integer("count", 1, kMostAtOnce) : 1;
    return wallet.UsePowerUp(*session.SignedInPlayer(), powerUp, count, Reference(args));
}

json BackendService::SpinWheel(Session& session, const Arguments& args) {
    const std::string kind = args.String("kind", 1, 16);
    if (kind != "free" && kind != "paid") {
        ThrowInvalidArgument("kind", "must be \"free\" or \"paid\"");
    }
    // The client chooses only between free and paid. The answer comes from the wallet, and no
    // sector or prize is read from the request.
    return wallet.SpinWheel(*session.SignedInPlayer(), kind == "free", Reference(args));
}

json BackendService::LinkBonus(Session& session, const Arguments&) {
    // Takes nothing from the request: the wallet is given only the player's id.
    return wallet.LinkBonus(*session.SignedInPlayer());
}

json BackendService::InviteReward(Session& session, const Arguments& args) {
    // No reference is read here: the request's id and the invited player are what identify the
    // reward to the wallet.
    return wallet.InviteReward(*session.SignedInPlayer(), args.String("request", 1, kMaxIdLength),
                               args.String("to", 1, kMaxIdLength));
}

json BackendService::ShareReward(Session& session, const Arguments& args) {
    // The reward is claimed by post and match together, and the amount is not part of the request.
    return wallet.ShareReward(*session.SignedInPlayer(), args.String("postId", 1, kMaxIdLength),
                              args.String("matchId", 1, kMaxIdLength));
}

json BackendService::Purchase(Session& session, const Arguments& args) {
    // Only the signed receipt is read, so a product or amount written beside it in the request has
    // no effect.
    return wallet.Purchase(*session.SignedInPlayer(), SignedArgument(args, "receipt"));
}

json BackendService::AdReward(Session& session, const Arguments& args) {
    // Like Purchase, it passes on a signed document and ignores any other argument.
    return wallet.AdReward(*session.SignedInPlayer(), SignedArgument(args, "completion"));
}

}  // namespace tiravel::server
