#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "server/AddressRanges.h"
#include "server/ServerLimits.h"

namespace tiravel::server {

// What an operator sets when starting tiravel-server (see CommandLine for the options).
struct ServerConfig {
    std::string listenHost = "127.0.0.1";
    std::uint16_t listenPort = 7350;  // 0 picks a free port; Server::Port() tells which
    // The load balancers in front: their connections begin with a PROXY v2 header naming the client.
    AddressRanges proxyFrom;
    // "sqlite:PATH" (or a plain path) or "postgresql://..." / "postgres://...".
    std::string databaseUrl = "sqlite:tiravel.db";
    // "redis://HOST:PORT": the directory that several processes share; empty: this process on its own.
    std::string redisUrl;
    // With Redis: the time limit of the lease by which a process hosts each of its rooms.
    std::chrono::milliseconds roomLeaseLimit{10'000};
    std::filesystem::path outboxDirectory = "outbox";
    // Address under which clients reach this server's HTTP pages (recovery links, pictures); empty means
    // "http://" + the listen address.
    std::string publicUrl;
    std::string mailFrom = "Tiravel <no-reply@tiravel.invalid>";
    std::string titleId;
    std::string realtimeAppId;
    std::string chatAppId;
    std::filesystem::path socialSeedFile;  // empty: no seed
    // The social-login stand-in (/social and its pictures) is served only when the operator asks for it:
    // it is a test rig, not a login anyone should trust on a public server.
    bool socialStandIn = false;
    std::filesystem::path catalogueFile;  // the economy's prices and amounts; empty: the shipped ones
    // The store (/store) and advert-network (/ads) stand-ins sign receipts and video completions that
    // the wallet pays; like the social stand-in, they are served only when the operator asks.
    bool storeStandIn = false;
    bool advertsStandIn = false;
    // Where the server keeps its own files: the stand-ins' signing keys, unless a key file is named.
    std::filesystem::path dataDirectory = ".";
    std::filesystem::path storeKeyFile;
    std::filesystem::path advertsKeyFile;
    // How long a rewarded video of the advert stand-in plays before it counts as watched.
    std::chrono::milliseconds advertVideoLength{15'000};
    // How long a player of a refereed match has for each step of a turn (the server adds its latency
    // allowance to each deadline).
    std::chrono::milliseconds turnTime{20'000};
    // How many times faster than real time a refereed match's clock runs (its waits, turns and computer
    // seats alike): 1 on a real server; tests play whole matches in seconds with more.
    double matchClockRate = 1.0;
    // How long a started refereed match keeps the seat of a player whose connection dropped, in real time.
    std::chrono::milliseconds awayAllowance{60'000};
    // A certificate chain and its private key (PEM): with both, every connection speaks TLS (wss://,
    // https://).
    std::filesystem::path tlsCertificateFile;
    std::filesystem::path tlsKeyFile;
    unsigned networkThreads = 0;  // 0: one per core the process may run on
    unsigned databaseThreads = 16;
    ServerLimits limits;

    bool ServesTls() const { return !tlsCertificateFile.empty(); }

    std::string PublicUrl(std::uint16_t boundPort) const {
        const std::string scheme = ServesTls() ? "https://" : "http://";
        return publicUrl.empty() ? scheme + listenHost + ":" + std::to_string(boundPort) : publicUrl;
    }
};

}  // namespace tiravel::server
