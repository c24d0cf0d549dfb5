/*
 * Loads social users and friendships from JSON into storage. ApplyFile reads and parses the file,
 * and Apply does the rest: it turns the whole document into checked lists first, then writes the
 * users and after them the friendships. Checks on entries name the position, such as users[2], in
 * the exception.
 */
#include "server/SocialSeed.h"

#include <fstream>
#include <stdexcept>

#include "server/Arguments.h"
#include "server/Secrets.h"
#include "server/SocialService.h"

namespace tiravel::server {

namespace {

constexpr std::size_t kMaxNameLength = 100;
constexpr std::size_t kMinPasswordLength = 6;
constexpr std::size_t kMaxPasswordLength = 128;

// Returns the id when it passes the same test the social service applies to ids from clients;
// where names the entry in the message.
std::string CheckedId(const nlohmann::json& value, std::string_view where) {
    if (!value.is_string() || !SocialService::IsValidSocialId(value.get<std::string>())) {
        throw std::invalid_argument(std::string(where) +
                                    ": a social id is 1 to 64 letters, digits, '.', '_' or '-'");
    }
    return value.get<std::string>();
}

std::vector<SocialUser> ReadUsers(const nlohmann::json& seed) {
    std::vector<SocialUser> users;
    // A missing key reads as an empty list, so a seed may hold users or friendships alone.
    for (const nlohmann::json& entry : seed.value("users", nlohmann::json::array())) {
        // Each accepted entry adds one user, so the list size is the index of the current entry:
        // with two users read, the third is users[2].
        const std::string where = "users[" + std::to_string(users.size()) + "]";
        if (!entry.is_object() || !entry.contains("id") || !entry.contains("name") ||
            !entry["name"].is_string()) {
            throw std::invalid_argument(where + ": needs \"id\" and \"name\"");
        }
        const std::string name = entry["name"].get<std::string>();
        if (name.empty() || name.size() > kMaxNameLength || !IsPrintableText(name)) {
            throw std::invalid_argument(where + ": the name is 1 to 100 printable bytes");
        }
        // Stays empty when no password is given; SocialService refuses a login against an empty
        // hash.
        std::string passwordHash;
        if (entry.contains("password")) {
            const auto& password = entry["password"];
            if (!password.is_string() || password.get<std::string>().size() < kMinPasswordLength ||
                password.get<std::string>().size() > kMaxPasswordLength) {
                throw std::invalid_argument(where + ": the password is 6 to 128 bytes");
            }
            passwordHash = Secrets::HashPassword(password.get<std::string>());
        }
        users.push_back(SocialUser{CheckedId(entry["id"], where), name, passwordHash});
    }
    return users;
}

std::vector<std::pair<std::string, std::string>> ReadFriendships(const nlohmann::json& seed) {
    std::vector<std::pair<std::string, std::string>> friendships;
    for (const nlohmann::json& entry : seed.value("friendships", nlohmann::json::array())) {
        const std::string where = "friendships[" + std::to_string(friendships.size()) + "]";
        if (!entry.is_array() || entry.size() != 2) {
            throw std::invalid_argument(where + ": a friendship is a pair of ids");
        }
        // Checks the form of the ids, not whether they belong to a known user.
        friendships.emplace_back(CheckedId(entry[0], where), CheckedId(entry[1], where));
    }
    return friendships;
}

}  // namespace

void SocialSeed::Apply(Storage& storage, const nlohmann::json& seed) {
    if (!seed.is_object()) {
        throw std::invalid_argument("the social seed is a JSON object with \"users\" and \"friendships\"");
    }
    const std::vector<SocialUser> users = ReadUsers(seed);
    const auto friendships = ReadFriendships(seed);
    // Users go first, so that friendships can refer to users from the same seed.
    for (const SocialUser& user : users) {
        storage.UpsertSocialUser(user);
    }
    for (const auto& [first, second] : friendships) {
        storage.AddSocialFriendship(first, second);
    }
}

void SocialSeed::ApplyFile(Storage& storage, const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::invalid_argument("cannot read the social seed " + file.string());
    }
    // With exceptions turned off, a syntax error gives a discarded value, which is then reported
    // with the file name.
    const nlohmann::json seed = nlohmann::json::parse(in, nullptr, false);
    if (seed.is_discarded()) {
        throw std::invalid_argument(file.string() + " is not valid JSON");
    }
    Apply(storage, seed);
}

}  // namespace tiravel::server
