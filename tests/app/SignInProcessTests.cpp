// Every sign-in path of `tiravel --headless --sign-in` against a real tiravel-server process on loopback.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "tests/platform/net/NetTestSupport.h"

extern char** environ;

namespace tiravel {
namespace {

using net::testing::MisbehavingServer;
using net::testing::ScratchFolder;
using net::testing::ServerProcess;
using nlohmann::json;

// The exit code stays -1 when the program could not be started, which matches none of the codes
// the tests expect.
struct Outcome {
    int exitCode = -1;
    std::string output;  // standard output: the JSON line, or what the player saw
    // With exceptions turned off, text that is not JSON, such as an error message, gives a
    // discarded value instead of throwing. Tests assert exit code 0 before they read fields from
    // it.
    json Player() const { return json::parse(output, nullptr, false); }
};

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds the folder and the way to run the game, but no server, so tests of an absent or silent
// server can build on it directly.
class SignInProcess : public ::testing::Test {
  protected:
    // Runs the game headless on `port` as the device `profile`; the password through the environment.
    Outcome Run(std::uint16_t port, const std::string& profile, const std::string& signIn = "",
                const std::string& password = "") {
        // The program is started by this path as it stands, since posix_spawn does not search
        // PATH.
        std::vector<std::string> words = {TIRAVEL_PROGRAM, "--headless",
                                          "--server",      "ws://127.0.0.1:" + std::to_string(port),
                                          "--profile",     profile};
        // Without a sign-in argument the game has to rely on what an earlier run stored under the
        // same profile.
        if (!signIn.empty()) {
            words.insert(words.end(), {"--sign-in", signIn});
        }
        // The child gets these four entries and inherits nothing else. Its data, runtime and home
        // folders lie in the scratch folder, which keeps the user's own files out of the test,
        // while runs within one test share stored profiles.
        std::vector<std::string> environment = {"XDG_DATA_HOME=" + (folder.Path() / "devices").string(),
                                                "XDG_RUNTIME_DIR=" + (folder.Path() / "run").string(),
                                                "TIRAVEL_PASSWORD=" + password,
                                                "HOME=" + folder.Path().string()};
        // Numbered per test, so a later run does not overwrite the output of an earlier one.
        const auto output = folder.Path() / ("out-" + std::to_string(runs++) + ".txt");
        // The pointers lead into the strings of `words`, which must neither change nor go away
        // before the spawn. The list needs a null at its end; the same holds for envp.
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output goes to the file and standard error is dropped, so the tests compare
        // only what the game prints for its caller.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // posix_spawn returns the error number itself, with 0 for success.
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return {};
        }
        int status = 0;
        // Waits without a limit of its own: a run lasts as long as the game does.
        waitpid(pid, &status, 0);
        std::string text = ReadFile(output);
        // Trailing newlines go, so that messages can be compared exactly.
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        // A child ended by a signal gives 128 plus its number, as in a shell: signal 9 becomes
        // 137, which cannot be taken for the game's own 0 or 1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
    }

    ScratchFolder folder;
    int runs = 0;
};

class AgainstTheServer : public SignInProcess {
  protected:
    // Built after the base's folder and destroyed before it, so the folder exists for as long as
    // the server uses it.
    ServerProcess server{folder.Path()};
};

TEST_F(AgainstTheServer, AGuestsSecondStartReachesTheSameAccountWithItsFirstRecord) {
    const Outcome first = Run(server.Port(), "phone", "guest");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const json player = first.Player();
    EXPECT_TRUE(std::regex_match(player["name"].get<std::string>(), std::regex("Guest[0-8]{6}"))) << player;
    EXPECT_EQ(player["coins"], 2000);
    EXPECT_EQ(player["loggedType"], "Guest");
    EXPECT_EQ(player["avatar"], "0");

    // The same profile without a sign-in argument: the account can come only from what the first
    // run stored.
    const Outcome automatic = Run(server.Port(), "phone");
    ASSERT_EQ(automatic.exitCode, 0) << automatic.output;
    EXPECT_EQ(automatic.Player()["playerId"], player["playerId"]) << "the stored guest id signs in again";
    EXPECT_EQ(automatic.Player()["name"], player["name"]);

    // A new profile has no stored guest id, so the same request makes a new account.
    const Outcome otherDevice = Run(server.Port(), "tablet", "guest");
    ASSERT_EQ(otherDevice.exitCode, 0);
    EXPECT_NE(otherDevice.Player()["playerId"], player["playerId"]);
}

TEST_F(AgainstTheServer, RegistrationIsRefusedHereForBadInputAndThereForATakenAddress) {
    struct Refused {
        const char* signIn;
        const char* password;
    };
    // Each row differs from the registration accepted below in one part: a capital letter in the
    // address, a five-character password or an empty nickname.
    for (const Refused& refused : {Refused{"register:Ann@example.org:Ann", "secret12"},
                                   Refused{"register:ann@example.org:Ann", "short"},
                                   Refused{"register:ann@example.org:", "secret12"}}) {
        const Outcome outcome = Run(server.Port(), "refused", refused.signIn, refused.password);
        EXPECT_EQ(outcome.exitCode, 1) << refused.signIn;
        EXPECT_EQ(outcome.output, "Invalid input specified") << refused.signIn;
    }
    // The address was used in the refused tries above, so success here also shows that none of
    // them took it.
    const Outcome registered = Run(server.Port(), "ann", "register:ann@example.org:Ann", "secret12");
    ASSERT_EQ(registered.exitCode, 0) << registered.output;
    EXPECT_EQ(registered.Player()["name"], "Ann");
    EXPECT_EQ(registered.Player()["coins"], 2000);
    EXPECT_EQ(registered.Player()["loggedType"], "EmailAccount");

    // Another device and nickname but the same address, so the address alone causes the refusal.
    const Outcome taken = Run(server.Port(), "copycat", "register:ann@example.org:Other", "secret12");
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_EQ(taken.output, "Email address not available") << "the server's own words";

    // Neither a sign-in argument nor a password is given, so both address and password must come
    // from the profile's store.
    const Outcome again = Run(server.Port(), "ann");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(again.Player()["playerId"], registered.Player()["playerId"]) << "the stored e-mail account";
}

TEST_F(AgainstTheServer, AWrongPasswordIsRefused) {
    ASSERT_EQ(Run(server.Port(), "bea", "register:bea@example.org:Bea", "first-password").exitCode, 0);
    // Signs in from another profile, so credentials stored by the registration cannot help.
    const Outcome wrong = Run(server.Port(), "other", "email:bea@example.org", "not-it");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.output, "Wrong e-mail or password");
}

TEST_F(AgainstTheServer, SocialSignInNeedsTheIdentitysPassword) {
    const Outcome refused = Run(server.Port(), "alexandra", "social:1001", "not-her-password");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, "Social login refused: Wrong identity or password");

    // The same profile succeeds after its refusal. The 20000 coins set this account apart from the
    // 2000 that guests and e-mail accounts start with.
    const Outcome signedIn = Run(server.Port(), "alexandra", "social:1001", "alexandra-1001");
    ASSERT_EQ(signedIn.exitCode, 0) << signedIn.output;
    const json player = signedIn.Player();
    EXPECT_EQ(player["name"], "Alexandra Smith");
    EXPECT_EQ(player["coins"], 20000);
    EXPECT_EQ(player["avatar"], "fb");
    EXPECT_EQ(player["loggedType"], "Facebook");
}

TEST_F(SignInProcess, AServerThatIsNotThereShowsTheConnectionLostDialog) {
    // Nothing listens on this port, so the connection itself fails; the next test covers a
    // connection that opens and then stays silent.
    const Outcome outcome = Run(net::testing::UnusedPort(), "nowhere", "guest");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output, "Connection lost: the game server cannot be reached");
}

TEST_F(SignInProcess, AServerThatNeverAnswersEndsInTheConnectionLostDialogToo) {
    MisbehavingServer silent(MisbehavingServer::Manner::SilentWebSocket);
    // The clock covers the whole run, including the start of the process. As Run waits without
    // limit, an end within 20 seconds shows that the game gave up by itself.
    const auto started = std::chrono::steady_clock::now();
    const Outcome outcome = Run(silent.Port(), "waiting", "guest");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output, "Connection lost: the game server cannot be reached");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20))
        << "the request's deadline";
}

}  // namespace
}  // namespace tiravel
