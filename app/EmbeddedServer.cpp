/*
 * Runs the game's services inside this process and lets other windows of the same user find them.
 * The constructor builds the server, installs services, seed data and the proof page, starts it,
 * and only then writes port and secret to the instance file. FindRunning works from the other
 * side: it reads that file, sends a fresh nonce to the port and accepts the server only if the
 * answer equals the digest it computes itself with ProofOf. The destructor withdraws the file
 * before it stops the server.
 */
#include "app/EmbeddedServer.h"

#include <BuildConfiguration.h>
#include <EmbeddedSocialSeed.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "server/Secrets.h"
#include "server/Server.h"
#include "server/Services.h"
#include "server/SocialSeed.h"

namespace tiravel {
namespace {

namespace http = boost::beast::http;
constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kNonceBytes = 16;

// One GET on loopback with a short deadline; the body, or nothing.
std::optional<std::string> LoopbackGet(std::uint16_t port, const std::string& target) {
    // A refused connection or a broken reply arrives as an exception and ends as no answer, just
    // like a status other than 200.
    try {
        boost::asio::io_context io;
        boost::beast::tcp_stream stream(io);
        stream.expires_after(std::chrono::seconds(2));
        stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
        http::request<http::empty_body> request(http::verb::get, target, 11);
        request.set(http::field::host, "127.0.0.1");
        http::write(stream, request);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        if (response.result() != http::status::ok) {
            return std::nullopt;
        }
        return response.body();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

server::ServerConfig ConfigFor(const EmbeddedServer::Options& options, std::uint16_t port) {
    server::ServerConfig config;
    config.listenHost = "127.0.0.1";
    config.listenPort = port;
    config.databaseUrl = "sqlite:" + (options.dataFolder / "tiravel.db").string();
    config.outboxDirectory = options.dataFolder / "outbox";
    config.titleId = build::kBackendTitleId;
    config.realtimeAppId = build::kRealtimeAppId;
    config.chatAppId = build::kChatAppId;
    config.socialStandIn = true;
    config.storeStandIn = true;
    config.advertsStandIn = true;
    config.dataDirectory = options.dataFolder;
    config.databaseThreads = 2;
    config.networkThreads = 2;
    return config;
}

}  // namespace

// Both sides build the same text, the page from its own secret and FindRunning from the file's, so
// a change here alters both at once.
std::string EmbeddedServer::ProofOf(const std::string& secret, const std::string& nonce) {
    return server::Secrets::DigestHex(secret + ":" + nonce);
}

std::filesystem::path EmbeddedServer::DefaultInstanceFile() {
    // Unset and empty count alike; the user id then keeps users apart, so user 1000 gets
    // tiravel-1000 in the temporary folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::filesystem::path folder =
        runtime != nullptr && *runtime != '\0'
            ? std::filesystem::path(runtime) / "tiravel"
            : std::filesystem::temp_directory_path() / ("tiravel-" + std::to_string(getuid()));
    return folder / "embedded-server.json";
}

std::optional<std::uint16_t> EmbeddedServer::FindRunning(const std::filesystem::path& instanceFile) {
    struct stat info {};
    // The file must belong to this user and grant nothing to group or others: 0600 & 077 is 0 and
    // passes, 0644 & 077 is 044 and does not.
    if (stat(instanceFile.c_str(), &info) != 0 || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
        return std::nullopt;
    }
    const auto contents = ReadWholeFile(instanceFile);
    const auto instance = contents ? nlohmann::json::parse(*contents, nullptr, false) : nlohmann::json();
    // A failed parse gives a discarded value instead of an exception; that is no object, so it
    // stops here. The port is compared as 64 bits before narrowing, since 70000 would otherwise
    // turn into 4464.
    if (!instance.is_object() || !instance.contains("port") || !instance["port"].is_number_unsigned() ||
        instance["port"].get<std::uint64_t>() > 65535 || !instance.contains("secret") ||
        !instance["secret"].is_string()) {
        return std::nullopt;
    }
    const auto port = instance["port"].get<std::uint16_t>();
    const auto secret = instance["secret"].get<std::string>();
    const std::string nonce = server::Secrets::RandomHex(kNonceBytes);
    const auto answer = LoopbackGet(port, std::string(kProofPath) + "?nonce=" + nonce);
    if (!answer || !server::Secrets::ConstantTimeEquals(*answer, ProofOf(secret, nonce))) {
        Log::Warn("The local server announced on port {} did not prove itself; starting our own", port);
        return std::nullopt;
    }
    return port;
}

EmbeddedServer::EmbeddedServer(const Options& options) : instanceFile_(options.instanceFile) {
    std::filesystem::create_directories(options.dataFolder);
    std::filesystem::create_directories(instanceFile_.parent_path());
    std::filesystem::permissions(instanceFile_.parent_path(), std::filesystem::perms::owner_all);
    try {
        server_ = std::make_unique<server::Server>(ConfigFor(options, options.preferredPort));
    } catch (const std::exception& error) {
        Log::Warn("Port {} is taken ({}); the local server takes a free one", options.preferredPort,
                  error.what());
        // Any exception from the first attempt leads here; port 0 lets the system choose, and a
        // second failure leaves the constructor as an exception.
        server_ = std::make_unique<server::Server>(ConfigFor(options, 0));
    }
    server::InstallServices(*server_);
    server::SocialSeed::Apply(server_->Context().storage, nlohmann::json::parse(kEmbeddedSocialSeed));
    const std::string secret = server::Secrets::RandomHex(kSecretBytes);
    // The handler outlives the constructor, so it holds its own copy of the secret.
    server_->Context().pages.Add(
        kProofPath, [secret](const server::HttpRequest& request, server::HttpRespond respond) {
            const std::string_view query = server::HttpRouter::QueryOf(request.target());
            const std::string nonce(query.starts_with("nonce=") ? query.substr(6) : std::string_view());
            respond(server::HttpRouter::MakeResponse(request, http::status::ok, "text/plain",
                                                     ProofOf(secret, nonce)));
        });
    server_->Start();
    // Port() is asked after Start, as it may differ from the preferred one. A failed write is only
    // logged: this window keeps its server, but others cannot find it.
    const nlohmann::json instance = {{"port", server_->Port()}, {"secret", secret}};
    if (const auto error = WriteFileAtomically(instanceFile_, instance.dump(), S_IRUSR | S_IWUSR)) {
        Log::Error("The local server cannot be announced to other windows: {}", *error);
    }
    Log::Info("Local server on 127.0.0.1:{}", server_->Port());
}

EmbeddedServer::~EmbeddedServer() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove(instanceFile_, ignored);
    server_->Stop();
}

std::uint16_t EmbeddedServer::Port() const {
    return server_->Port();
}

}  // namespace tiravel
