/*
 * Turns the program's arguments, and the config file they may name, into one CommandLine. Values
 * are laid in layers: the built-in ids, then the config file, then the arguments from left to
 * right, so a later layer replaces what an earlier one wrote. File keys and arguments go through
 * the same two tables, one of switches and one of options with a setter each, so both meet the
 * same parsing and range checks. Checks that compare two settings wait until the layers are
 * complete. Mistakes found here are thrown as std::invalid_argument.
 */
#include "server/CommandLine.h"

#include <BuildConfiguration.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "server/ConfigFile.h"
#include "server/redis/RedisAddress.h"

namespace tiravel::server {

namespace {

// Accepts the text only if std::from_chars consumes it to the end and the value lies within low
// and high, both included. So "12x", "2.5", " 5", "+5" and the empty string are refused, and a
// number too large for the type is an error instead of wrapping round: "70000" read as a 16-bit
// port throws.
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

// Splits at the last colon, because an IPv6 host has colons of its own: "[::1]:7350" gives host
// "::1" and port 7350. An empty host, as in ":7350", is refused, while port 0 is accepted and
// leaves the choice of port to the system.
std::pair<std::string, std::uint16_t> ParseAddress(const std::string& option, const std::string& text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw std::invalid_argument(option + " needs HOST:PORT, not \"" + text + "\"");
    }
    std::string host = text.substr(0, colon);
    // The brackets only separate an IPv6 address from its port, so they are not part of the host
    // that is returned.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);  // [::1]:7350
    }
    return {host, ParseNumber<std::uint16_t>(option, text.substr(colon + 1), 0, 65535)};
}

// The match is exact, so "JSON" is refused.
CommandLine::LogFormat ParseLogFormat(const std::string& text) {
    if (text == "text") {
        return CommandLine::LogFormat::Text;
    }
    if (text == "json") {
        return CommandLine::LogFormat::Json;
    }
    throw std::invalid_argument("--log-format: unknown format \"" + text + "\" (use text or json)");
}

// sqlite:PATH, postgresql://... (or postgres://...), or a plain file path that SQLite opens; any other
// scheme is a mistake rather than a file name.
std::string DatabaseUrl(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::string_view scheme = colon == std::string::npos ? "" : std::string_view(text).substr(0, colon);
    const bool looksLikeScheme =
        scheme.size() > 1 && std::all_of(scheme.begin(), scheme.end(), [](char c) {
            // std::isalnum is undefined for negative values, which a plain char can hold for a
            // non-ASCII byte in a path; hence the cast.
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    if (looksLikeScheme && scheme != "sqlite" && scheme != "postgresql" && scheme != "postgres") {
        throw std::invalid_argument("--db: unknown database \"" + std::string(scheme) +
                                    "\" (use sqlite:PATH or postgresql://USER@HOST:PORT/DB)");
    }
    return text;
}

// Returns the name unchanged if it is one of the known levels, in lower case as listed.
std::string LogLevel(const std::string& text) {
    for (const char* known : {"trace", "debug", "info", "warn", "error", "critical", "off"}) {
        if (text == known) {
            return text;
        }
    }
    throw std::invalid_argument("--log-level: unknown level \"" + text +
                                "\" (use trace, debug, info, warn, error, critical or off)");
}

// The switches that serve a stand-in of a platform service.
const std::map<std::string, bool ServerConfig::*>& StandIns() {
    // Pointers to members let one table serve both sources: the command line sets the field to
    // true, a config file to true or false.
    static const std::map<std::string, bool ServerConfig::*> standIns = {
        {"--social-stand-in", &ServerConfig::socialStandIn},
        {"--store-stand-in", &ServerConfig::storeStandIn},
        {"--ads-stand-in", &ServerConfig::advertsStandIn},
    };
    return standIns;
}

using Setter = std::function<void(const std::string& value, CommandLine& line)>;

// Maps each option that takes a value to the setter that parses it and stores it in the
// CommandLine. A setter gets the value as text from either source and reports a bad one by
// throwing std::invalid_argument, which ApplyConfigFile catches to add the place in the file. An
// option added here works in both sources at once; one that takes a number must be entered in
// TakesNumber too.
const std::map<std::string, Setter>& Options() {
    static const std::map<std::string, Setter> options = {
        {"--listen",
         [](const std::string& v, CommandLine& l) {
             // ParseAddress returns before either field is assigned, so a bad address changes
             // neither host nor port.
             std::tie(l.config.listenHost, l.config.listenPort) = ParseAddress("--listen", v);
         }},
        {"--admin-listen",
         [](const std::string& v, CommandLine& l) {
             // Giving adminPort a value, even 0, is what tells AdminPort that the operator chose
             // the port.
             std::tie(l.adminHost, l.adminPort) = ParseAddress("--admin-listen", v);
         }},
        {"--proxy-from",
         [](const std::string& v, CommandLine& l) {
             try {
                 l.config.proxyFrom = AddressRanges::Parse(v);
             } catch (const std::invalid_argument& error) {
                 // The range parser is given only the list, so the option's name is put in front
                 // of its message here.
                 throw std::invalid_argument(std::string("--proxy-from: ") + error.what());
             }
         }},
        {"--log-format", [](const std::string& v, CommandLine& l) { l.logFormat = ParseLogFormat(v); }},
        {"--drain-seconds",
         [](const std::string& v, CommandLine& l) {
             l.drainTime = std::chrono::seconds(ParseNumber("--drain-seconds", v, 0, 86400));
         }},
        {"--db",
         [](const std::string& v, CommandLine& l) {
             l.config.databaseUrl = DatabaseUrl(v);
             // Set in the setter, so that a "db" key in the config file satisfies the social
             // commands' check in Parse just as --db does.
             l.databaseNamed = true;
         }},
        {"--redis",
         [](const std::string& v, CommandLine& l) {
             RedisAddress::Parse(v);  // a mistake stops the start, not the first room
             l.config.redisUrl = v;
         }},
        {"--room-lease-ms",
         [](const std::string& v, CommandLine& l) {
             l.config.roomLeaseLimit =
                 std::chrono::milliseconds(ParseNumber("--room-lease-ms", v, 100, 600'000));
         }},
        {"--outbox", [](const std::string& v, CommandLine& l) { l.config.outboxDirectory = v; }},
        {"--title-id", [](const std::string& v, CommandLine& l) { l.config.titleId = v; }},
        {"--realtime-app-id", [](const std::string& v, CommandLine& l) { l.config.realtimeAppId = v; }},
        {"--chat-app-id", [](const std::string& v, CommandLine& l) { l.config.chatAppId = v; }},
        {"--public-url", [](const std::string& v, CommandLine& l) { l.config.publicUrl = v; }},
        {"--mail-from", [](const std::string& v, CommandLine& l) { l.config.mailFrom = v; }},
        {"--social-seed", [](const std::string& v, CommandLine& l) { l.config.socialSeedFile = v; }},
        {"--catalogue", [](const std::string& v, CommandLine& l) { l.config.catalogueFile = v; }},
        {"--data-dir", [](const std::string& v, CommandLine& l) { l.config.dataDirectory = v; }},
        {"--store-key", [](const std::string& v, CommandLine& l) { l.config.storeKeyFile = v; }},
        {"--ads-key", [](const std::string& v, CommandLine& l) { l.config.advertsKeyFile = v; }},
        {"--ad-video-seconds",
         [](const std::string& v, CommandLine& l) {
             l.config.advertVideoLength = std::chrono::seconds(ParseNumber("--ad-video-seconds", v, 1, 3600));
         }},
        {"--turn-seconds",
         [](const std::string& v, CommandLine& l) {
             l.config.turnTime = std::chrono::seconds(ParseNumber("--turn-seconds", v, 1, 600));
         }},
        {"--time-scale",
         [](const std::string& v, CommandLine& l) {
             // Whole factors only: "2.5" stops the parser at the point and is refused.
             l.config.matchClockRate = ParseNumber("--time-scale", v, 1, 100);
         }},
        {"--away-seconds",
         [](const std::string& v, CommandLine& l) {
             l.config.awayAllowance = std::chrono::seconds(ParseNumber("--away-seconds", v, 1, 3600));
         }},
        {"--tls-cert", [](const std::string& v, CommandLine& l) { l.config.tlsCertificateFile = v; }},
        {"--tls-key", [](const std::string& v, CommandLine& l) { l.config.tlsKeyFile = v; }},
        {"--log-level", [](const std::string& v, CommandLine& l) { l.logLevel = LogLevel(v); }},
        {"--threads",
         [](const std::string& v, CommandLine& l) {
             // The unsigned bounds make ParseNumber work on unsigned int, for which
             // std::from_chars does not accept a minus sign.
             l.config.networkThreads = ParseNumber("--threads", v, 1u, 256u);
         }},
        {"--db-threads",
         [](const std::string& v, CommandLine& l) {
             l.config.databaseThreads = ParseNumber("--db-threads", v, 1u, 256u);
         }},
        {"--max-message-bytes",
         [](const std::string& v, CommandLine& l) {
             // The upper bound is 16 * 1,048,576 = 16,777,216 bytes, or 16 MiB.
             l.config.limits.maxMessageBytes =
                 ParseNumber<std::size_t>("--max-message-bytes", v, 1024, 16 << 20);
         }},
        {"--requests-per-second",
         [](const std::string& v, CommandLine& l) {
             l.config.limits.requestsPerSecond = ParseNumber("--requests-per-second", v, 1, 1000000);
             // The burst has no option of its own and has to be set along with the rate: 20
             // requests per second allow bursts of 200.
             l.config.limits.requestBurst = 10.0 * l.config.limits.requestsPerSecond;
         }},
        {"--sign-in-attempts",
         [](const std::string& v, CommandLine& l) {
             l.config.limits.signInAttemptsPerAddress = ParseNumber("--sign-in-attempts", v, 1, 100000000);
         }},
    };
    return options;
}

// The options that take a number: a config file gives them as whole numbers, every other one as a string.
bool TakesNumber(const std::string& option) {
    // Must stay in step with the setters in Options() that call ParseNumber. A numeric option left
    // out here would be expected as a quoted string in the config file, and a plain number would
    // be refused.
    static const std::set<std::string> numbers = {
        "--ad-video-seconds",    "--threads",          "--db-threads",    "--max-message-bytes",
        "--requests-per-second", "--sign-in-attempts", "--drain-seconds", "--room-lease-ms",
        "--turn-seconds",        "--away-seconds",     "--time-scale",
    };
    return numbers.contains(option);
}

// Kept out of Options() because the file has to be read before the other arguments. As a key
// inside a config file it is therefore unknown, so one file cannot name another.
constexpr std::string_view kConfigOption = "--config";

// A config file's keys are the long options without their dashes ("db", "log-level"), each with the
// value the option takes: a string, a whole number, or true/false for a switch.
void ApplyConfigFile(const std::string& path, CommandLine& line) {
    for (const ConfigSetting& setting : ReadConfigFile(path)) {
        const std::string option = "--" + setting.key;
        const std::string where = path + ":" + std::to_string(setting.line) + ": \"" + setting.key + "\"";
        if (const auto standIn = StandIns().find(option); standIn != StandIns().end()) {
            const bool* on = std::get_if<bool>(&setting.value);
            if (on == nullptr) {
                throw std::invalid_argument(where + " must be true or false");
            }
            line.config.*standIn->second = *on;
            continue;
        }
        const auto found = Options().find(option);
        if (found == Options().end()) {
            throw std::invalid_argument(path + ":" + std::to_string(setting.line) + ": unknown key \"" +
                                        setting.key + "\" (the keys are the options of --help without --)");
        }
        std::string value;
        if (TakesNumber(option)) {
            const std::int64_t* number = std::get_if<std::int64_t>(&setting.value);
            if (number == nullptr) {
                throw std::invalid_argument(where + " must be a whole number");
            }
            // The number goes back to text so that the option's own setter checks its range:
            // threads = 300 becomes "300" and fails against the limit of 256, as it would on the
            // command line.
            value = std::to_string(*number);
        } else {
            const std::string* text = std::get_if<std::string>(&setting.value);
            if (text == nullptr) {
                throw std::invalid_argument(where + " must be a string");
            }
            value = *text;
        }
        // The setter knows the option but not where the value came from, so the file, line and key
        // are added, for example: server.toml:3: "threads": --threads needs a number from 1 to
        // 256, not "300".
        try {
            found->second(value, line);
        } catch (const std::invalid_argument& error) {
            throw std::invalid_argument(where + ": " + error.what());
        }
    }
}

// Looks for the first --config and applies its file; without one, the line stays as it is. Parse
// steps over any further --config together with its value, so a second file is not read.
void ApplyConfigFileArgument(const std::vector<std::string>& arguments, CommandLine& line) {
    const auto config = std::find(arguments.begin(), arguments.end(), kConfigOption);
    if (config == arguments.end()) {
        return;
    }
    if (config + 1 == arguments.end()) {
        throw std::invalid_argument(std::string(kConfigOption) + " needs a value");
    }
    ApplyConfigFile(*(config + 1), line);
}

// Compares settings that depend on each other. It needs the finished line, since one of a pair may
// come from the config file and the other from the arguments.
void CheckAddresses(const CommandLine& line) {
    // The two sides differ only when exactly one of the files is named; both or neither is
    // accepted.
    if (line.config.tlsCertificateFile.empty() != line.config.tlsKeyFile.empty()) {
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    }
    // Any host: 0.0.0.0 and 127.0.0.1 on one port overlap.
    if (line.adminPort && *line.adminPort != 0 && *line.adminPort == line.config.listenPort) {
        throw std::invalid_argument("--admin-listen needs a port of its own, not the players' port " +
                                    std::to_string(line.config.listenPort) + " of --listen");
    }
}

}  // namespace

// A port that was given wins, 0 included. Otherwise it is the one after the players' port, so 7350
// gives 7351. Two cases fall back to 0, a free port: a players' port of 0, whose real number is
// not known yet, and 65535, whose successor does not fit in 16 bits.
std::uint16_t CommandLine::AdminPort() const {
    if (adminPort) {
        return *adminPort;
    }
    return config.listenPort == 0 || config.listenPort == 65535 ? 0 : config.listenPort + 1;
}

// Builds the line from the arguments and throws std::invalid_argument on the first mistake. When
// an option is repeated the last value stays: "--threads 2 --threads 4" leaves 4.
CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    line.config.titleId = build::kBackendTitleId;
    line.config.realtimeAppId = build::kRealtimeAppId;
    line.config.chatAppId = build::kChatAppId;
    // Has to come after the built-in ids and before the loop, wherever --config stands among the
    // arguments; otherwise the file would overwrite options given on the command line.
    ApplyConfigFileArgument(arguments, line);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == kConfigOption) {
            ++i;  // read first
            continue;
        }
        // Ends the parsing at once, so the words after it and the closing checks are not looked
        // at.
        if (word == "--help" || word == "-h") {
            line.mode = Mode::Help;
            return line;
        }
        if (const auto standIn = StandIns().find(word); standIn != StandIns().end()) {
            line.config.*standIn->second = true;
            continue;
        }
        // Only the first "social" switches the mode. A later one is an ordinary command word, so
        // "social add-user 7 social" collects add-user, 7 and social.
        if (line.mode == Mode::Serve && line.socialCommand.empty() && word == "social") {
            line.mode = Mode::Social;
            continue;
        }
        const auto option = Options().find(word);
        if (option != Options().end()) {
            if (i + 1 >= arguments.size()) {
                throw std::invalid_argument(word + " needs a value");
            }
            // Takes the next word as the value whatever it looks like, and moves past it so that
            // the loop does not read it as an option.
            option->second(arguments[++i], line);
        } else if (line.mode == Mode::Social && !word.starts_with("--")) {
            // Options may stand before, between or after the command's words: "social list --db
            // sqlite:x.db" collects only "list" and still sets the database.
            line.socialCommand.push_back(word);
        } else {
            throw std::invalid_argument("unknown option \"" + word + "\" (see --help)");
        }
    }
    // The default database is the server's; a social command without --db would make an empty one in
    // the working directory and edit or list that instead.
    if (line.mode == Mode::Social && !line.databaseNamed) {
        throw std::invalid_argument(
            "social commands edit the database a server runs on: name it with --db URL");
    }
    CheckAddresses(line);
    return line;
}

// The text is a fixed literal, so a new option, default or range shows up here only when it is
// edited as well.
std::string CommandLine::Usage() {
    return R"(tiravel-server: the game backend, social-login stand-in, realtime rooms and chat of Tiravel.

Usage:
  tiravel-server [OPTIONS]                      run the server; SIGTERM drains it, SIGINT stops it
  tiravel-server social COMMAND --db URL        edit the social stand-in's identities and friendships

Options:
  --listen HOST:PORT        address to listen on (default 127.0.0.1:7350; port 0 picks one)
  --proxy-from LIST         the load balancers in front (addresses and CIDR blocks, comma-separated):
                            their connections begin with a PROXY v2 header that names the client
  --db URL                  sqlite:PATH (default sqlite:tiravel.db) or postgresql://USER@HOST:PORT/DB
  --redis URL               redis://HOST:PORT: the room directory shared by several processes
                            (default none: one process serves alone)
  --room-lease-ms N         with --redis, the time limit of a room's lease (default 10000)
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
  --catalogue FILE          the economy's stakes, prizes, prices and rewards (default: the shipped ones)
  --store-stand-in          serve the store stand-in (/store): signed receipts, nothing charged; desktops
                            and tests only
  --ads-stand-in            serve the advert-network stand-in (/ads): signed video completions
  --data-dir DIR            where the stand-ins keep their signing keys (default: the working directory)
  --store-key FILE          the store's Ed25519 key: one line, its 32-byte seed in unpadded base64url,
                            owner-only (default DIR/store-signing-key); made at the first start when served
  --ads-key FILE            the advert network's Ed25519 key, likewise (default DIR/adverts-signing-key)
  --ad-video-seconds N      length of the advert stand-in's rewarded video (default 15)
  --turn-seconds N          a refereed match's time for each step of a turn, before the server's
                            3 s allowance for latency (default 20)
  --time-scale N            refereed matches' clocks run N times faster: their waits, deadlines and
                            computer seats' delays (1 to 100, default 1; for tests and demos)
  --threads N               network threads (default: one per core the process may run on)
  --db-threads N            database threads and connections (default 16)
  --max-message-bytes N     largest WebSocket message a client may send (default 65536)
  --requests-per-second N   requests per connection per second; bursts of ten times that (default 50)
  --sign-in-attempts N      sign-in requests per address per 15 minutes (default 60)
  --log-level LEVEL         trace, debug, info, warn, error, critical, off (default info)
  --log-format FORMAT       text, or json: one object a line with time, level and message
  --admin-listen HOST:PORT  the operator's address: /metrics, /healthz, /readyz (default 127.0.0.1 and
                            the port after --listen's, or a free one when that is taken); never the
                            players' port
  --drain-seconds N         on SIGTERM, how long running rooms may go on while no new ones open, before
                            the server stops anyway (default 600)
  --config FILE             a TOML file of these options, without their "--" (db = "sqlite:x.db",
                            threads = 4, social-stand-in = true); the command line overrides it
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
