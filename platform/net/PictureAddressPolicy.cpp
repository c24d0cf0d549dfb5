/*
 * Judges a picture address by splitting it into origin, path and query and checking each part. The
 * constructor stores the origins in one form, lower case without trailing slashes, and Allows
 * brings the origin of an address into lower case before it compares.
 */
#include "platform/net/PictureAddressPolicy.h"

#include <algorithm>

namespace tiravel::net {

namespace {

bool IsIdentityCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool IsQueryCharacter(char c) {
    return IsIdentityCharacter(c) || c == '=' || c == '&';
}

// "http://host:port" in lower case, as origins are compared.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

}  // namespace

PictureAddressPolicy::PictureAddressPolicy(std::vector<std::string> origins) {
    for (const std::string& origin : origins) {
        std::string_view trimmed = origin;
        // Allows cuts an address before the slash that starts its path, so an origin kept with its
        // slash would not match.
        while (trimmed.ends_with('/')) {
            trimmed.remove_suffix(1);
        }
        origins_.push_back(Lowered(trimmed));
    }
}

bool PictureAddressPolicy::Allows(std::string_view address) const {
    const auto schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos) {
        return false;
    }
    const auto pathStart = address.find('/', schemeEnd + 3);
    if (pathStart == std::string_view::npos) {
        return false;
    }
    const std::string origin = Lowered(address.substr(0, pathStart));
    if (std::find(origins_.begin(), origins_.end(), origin) == origins_.end()) {
        return false;
    }
    std::string_view rest = address.substr(pathStart);
    if (!rest.starts_with(kPicturePath)) {
        return false;
    }
    rest.remove_prefix(kPicturePath.size());
    const auto queryStart = rest.find('?');
    // Without a '?' the count is npos and the identity is the whole rest. The query is then empty,
    // which passes the check below.
    const std::string_view identity = rest.substr(0, queryStart);
    const std::string_view query = queryStart == std::string_view::npos ? "" : rest.substr(queryStart + 1);
    // One path segment of plain characters: no "..", no escapes, no further path.
    return !identity.empty() && identity != "." && identity != ".." &&
           std::all_of(identity.begin(), identity.end(), IsIdentityCharacter) &&
           std::all_of(query.begin(), query.end(), IsQueryCharacter);
}

}  // namespace tiravel::net
