#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tiravel::server {

// Every error a service replies with. The name and the number are part of the wire protocol
// (docs/protocol.md): never renumber an existing entry. Every service adds its own codes here, so
// that one list of numbers serves all endpoints.
enum class ErrorCode {
    MalformedMessage,
    UnknownOperation,
    InvalidArguments,
    NotSignedIn,
    InvalidTitleId,
    AccessDenied,
    AccountNotFound,
    InvalidEmailOrPassword,
    EmailAddressNotAvailable,
    InvalidToken,
    LinkedAccountAlreadyClaimed,
    UsersAlreadyFriends,
    CannotAddSelfAsFriend,
    FriendNotFound,
    FriendLimitReached,
    DataLimitExceeded,
    InvalidAppId,
    TooManyRequests,
    TooManySignInAttempts,
    SocialUserNotFound,
    UnsupportedGraphPath,
    InsufficientBalance,
    NotInRoom,
    StakeNotAllowed,
    NotInMatch,
    MatchAlreadySettled,
    PackAlreadyOwned,
    FreeSpinNotReady,
    RewardAlreadyClaimed,
    RewardNotEarned,
    DailyLimitReached,
    InvalidSignature,
    SignedForAnotherAccount,
    UnknownProduct,
    AdVideoNotFinished,
    AdVideoNotFound,
    StorageUnavailable,
    InternalError,
};

std::string_view ErrorName(ErrorCode code);
int ErrorNumber(ErrorCode code);

// An error reply: the code, a message for people, and optional machine-readable details.
class ServiceError : public std::runtime_error {
  public:
    ServiceError(ErrorCode code, std::string message, nlohmann::json details = nullptr);

    ErrorCode Code() const { return code; }
    const nlohmann::json& Details() const { return details; }
    nlohmann::json ToJson() const;

  private:
    ErrorCode code;
    nlohmann::json details;
};

// The refusal of an operation the service does not speak.
ServiceError UnknownOperation(const std::string& op);

}  // namespace tiravel::server
