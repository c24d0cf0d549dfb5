#include "server/CommandLine.h"

#include <BuildConfiguration.h>

#include <charconv>
#include <functional>
#include <map>
#include <stdexcept>

namespace tiravel::server {

namespace {

template <typename Number>
Number ParseNumber(const std::string& option, const std::string& text, Number low, Number high) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        throw std::invalid_argument(option + " needs a number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not \"" + text + "\"");
    }
    return value;
}

void ParseListen(const std::string& text, ServerConfig& config) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw std::invalid_argument("--listen needs HOST:PORT, not \"" + text + "\"");
    }
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);  // [::1]:7350
    }
    config.listenHost = host;
    config.listenPort = ParseNumber<std::uint16_t>("--listen", text.substr(colon + 1), 0, 65535);
}

using Setter = std::function<void(const std::string& value, CommandLine& line)>;

const std::map<std::string, Setter>& Options() {
    static const std::map<std::string, Setter> options = {
        {"--listen", [](const std::string& v, CommandLine& l) { ParseListen(v, l.config); }},
        {"--db", [](const std::string& v, CommandLine& l) { l.config.databaseUrl = v; }},
        {"--outbox", [](const std::string& v, CommandLine& l) { l.config.outboxDirectory = v; }},
        {"--title-id", [](const std::string& v, CommandLine& l) { l.config.titleId = v; }},
        {"--realtime-app-id", [](const std::string& v, CommandLine& l) { l.config.realtimeAppId = v; }},
        {"--chat-app-id", [](const std::string& v, CommandLine& l) { l.config.chatAppId = v; }},
        {"--public-url", [](const std::string& v, CommandLine& l) { l.config.publicUrl = v; }},
        {"--mail-from", [](const std::string& v, CommandLine& l) { l.config.mailFrom = v; }},
        {"--social-seed", [](const std::string& v, CommandLine& l) { l.config.socialSeedFile = v; }},
        {"--tls-cert", [](const std::string& v, CommandLine& l) { l.config.tlsCertificateFile = v; }},
        {"--tls-key", [](const std::string& v, CommandLine& l) { l.config.tlsKeyFile = v; }},
        {"--log-level", [](const std::string& v, CommandLine& l) { l.logLevel = v; }},
        {"--threads",
         [](const std::string& v, CommandLine& l) {
             l.config.networkThreads = ParseNumber("--threads", v, 1u, 256u);
         }},
        {"--db-threads",
         [](const std::string& v, CommandLine& l) {
             l.config.databaseThreads = ParseNumber("--db-threads", v, 1u, 256u);
         }},
        {"--max-message-bytes",
         [](const std::string& v, CommandLine& l) {
             l.config.limits.maxMessageBytes =
                 ParseNumber<std::size_t>("--max-message-bytes", v, 1024, 16 << 20);
         }},
        {"--requests-per-second",
         [](const std::string& v, CommandLine& l) {
             l.config.limits.requestsPerSecond = ParseNumber("--requests-per-second", v, 1, 1000000);
             l.config.limits.requestBurst = 10.0 * l.config.limits.requestsPerSecond;
         }},
        {"--sign-in-attempts",
         [](const std::string& v, CommandLine& l) {
             l.config.limits.signInAttemptsPerAddress = ParseNumber("--sign-in-attempts", v, 1, 100000000);
         }},
    };
    return options;
}

}  // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    line.config.titleId = build::kBackendTitleId;
    line.config.realtimeAppId = build::kRealtimeAppId;
    line.config.chatAppId = build::kChatAppId;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--help" || word == "-h") {
            line.mode = Mode::Help;
            return line;
        }
        if (word == "--social-stand-in") {
            line.config.socialStandIn = true;
            continue;
        }
        if (line.mode == Mode::Serve && line.socialCommand.empty() && word == "social") {
            line.mode = Mode::Social;
            continue;
        }
        const auto option = Options().find(word);
        if (option != Options().end()) {
            if (i + 1 >= arguments.size()) {
                throw std::invalid_argument(word + " needs a value");
            }
            option->second(arguments[++i], line);
        } else if (line.mode == Mode::Social && !word.starts_with("--")) {
            line.socialCommand.push_back(word);
        } else {
            throw std::invalid_argument("unknown option \"" + word + "\" (see --help)");
        }
    }
    if (line.config.tlsCertificateFile.empty() != line.config.tlsKeyFile.empty()) {
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    }
    return line;
}

std::string CommandLine::Usage() {
    return R"(tiravel-server: the game backend, social-login stand-in, realtime rooms and chat of Tiravel.

Usage:
  tiravel-server [OPTIONS]                      run the server until SIGINT or SIGTERM
  tiravel-server social COMMAND [--db URL]      edit the social stand-in's identities and friendships

Options:
  --listen HOST:PORT        address to listen on (default 127.0.0.1:7350; port 0 picks one)
  --db URL                  sqlite:PATH (default sqlite:tiravel.db) or postgresql://USER@HOST:PORT/DB
  --outbox DIR              directory for recovery mail, one .eml file per message (default ./outbox)
  --title-id ID             the game's title id; sign-ins for another title are refused
  --realtime-app-id ID      application id for which realtime tokens are issued
  --chat-app-id ID          application id of the chat service
  --public-url URL          address of this server in mailed links and picture URLs
                            (default http://HOST:PORT of --listen, https:// with TLS)
  --tls-cert FILE           certificate chain (PEM) to serve wss:// and https:// with; needs --tls-key
  --tls-key FILE            the certificate's private key (PEM)
  --mail-from ADDRESS       From: of recovery mail
  --social-stand-in         serve the social-login stand-in (/social), for desktops and tests only
  --social-seed FILE        JSON file of social identities and friendships loaded at start
  --threads N               network threads (default: one per core, at most 8)
  --db-threads N            database and password-hashing threads and connections (default 8)
  --max-message-bytes N     largest WebSocket message a client may send (default 65536)
  --requests-per-second N   requests per connection per second; bursts of ten times that (default 50)
  --sign-in-attempts N      sign-in requests per address per 15 minutes (default 60)
  --log-level LEVEL         trace, debug, info, warn, error (default info)
  --help                    this text

Social commands:
  add-user ID NAME          add a social identity (or rename it)
  set-password ID           set an identity's password, read from the first line of standard input
  befriend ID ID            make two identities friends
  list                      list the identities
  seed FILE                 load identities and friendships from a JSON file
)";
}

}  // namespace tiravel::server
