/*
 * Turns error codes into the names and numbers of the wire protocol and builds the error object
 * sent to clients. One table holds both values for each code, and ErrorName, ErrorNumber and
 * ToJson all draw on it through Entry.
 */
#include "server/ServiceError.h"

#include <array>
#include <utility>

namespace tiravel::server {

namespace {

struct ErrorEntry {
    std::string_view name;
    int number;
};

// Rows are found by position, so they must stand in the order of the ErrorCode enum. NotSignedIn
// has the value 3 and picks the fourth row, giving 1010. The wire numbers themselves need not
// ascend: 1080 follows 2001.
constexpr std::array kErrors = {
    ErrorEntry{"MalformedMessage", 1000},
    ErrorEntry{"UnknownOperation", 1001},
    ErrorEntry{"InvalidArguments", 1002},
    ErrorEntry{"NotSignedIn", 1010},
    ErrorEntry{"InvalidTitleId", 1011},
    ErrorEntry{"AccessDenied", 1012},
    ErrorEntry{"AccountNotFound", 1020},
    ErrorEntry{"InvalidEmailOrPassword", 1021},
    ErrorEntry{"EmailAddressNotAvailable", 1022},
    ErrorEntry{"InvalidToken", 1030},
    ErrorEntry{"LinkedAccountAlreadyClaimed", 1031},
    ErrorEntry{"UsersAlreadyFriends", 1040},
    ErrorEntry{"CannotAddSelfAsFriend", 1041},
    ErrorEntry{"FriendNotFound", 1042},
    ErrorEntry{"FriendLimitReached", 1043},
    ErrorEntry{"DataLimitExceeded", 1050},
    ErrorEntry{"InvalidAppId", 1060},
    ErrorEntry{"TooManyRequests", 1070},
    ErrorEntry{"TooManySignInAttempts", 1071},
    ErrorEntry{"SocialUserNotFound", 2000},
    ErrorEntry{"UnsupportedGraphPath", 2001},
    ErrorEntry{"InsufficientBalance", 1080},
    ErrorEntry{"NotInRoom", 1081},
    ErrorEntry{"StakeNotAllowed", 1082},
    ErrorEntry{"NotInMatch", 1083},
    ErrorEntry{"MatchAlreadySettled", 1084},
    ErrorEntry{"PackAlreadyOwned", 1085},
    ErrorEntry{"FreeSpinNotReady", 1086},
    ErrorEntry{"RewardAlreadyClaimed", 1087},
    ErrorEntry{"RewardNotEarned", 1088},
    ErrorEntry{"DailyLimitReached", 1089},
    ErrorEntry{"InvalidSignature", 1090},
    ErrorEntry{"SignedForAnotherAccount", 1091},
    ErrorEntry{"UnknownProduct", 1092},
    ErrorEntry{"AdVideoNotFinished", 1093},
    ErrorEntry{"AdVideoNotFound", 1094},
    ErrorEntry{"StorageUnavailable", 1098},
    ErrorEntry{"InternalError", 1099},
};
// Catches a missing or surplus row as long as InternalError stays last in the enum. It compares
// counts only, so two swapped rows would still compile.
static_assert(kErrors.size() == static_cast<std::size_t>(ErrorCode::InternalError) + 1);

// at() throws std::out_of_range for a value cast from outside the enum.
const ErrorEntry& Entry(ErrorCode code) {
    return kErrors.at(static_cast<std::size_t>(code));
}

}  // namespace

std::string_view ErrorName(ErrorCode code) {
    return Entry(code).name;
}

int ErrorNumber(ErrorCode code) {
    return Entry(code).number;
}

ServiceError::ServiceError(ErrorCode code, std::string message, nlohmann::json details)
    : std::runtime_error(std::move(message)), code(code), details(std::move(details)) {}

// Null details leave the key out altogether, while an empty object is still sent as "details".
nlohmann::json ServiceError::ToJson() const {
    nlohmann::json error = {{"name", ErrorName(code)}, {"code", ErrorNumber(code)}, {"message", what()}};
    if (!details.is_null()) {
        error["details"] = details;
    }
    return error;
}

// The nested braces make a JSON object, so an op of "fly" gives the details {"op":"fly"}.
ServiceError UnknownOperation(const std::string& op) {
    return ServiceError(ErrorCode::UnknownOperation, "unknown operation", {{"op", op}});
}

}  // namespace tiravel::server
