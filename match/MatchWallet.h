#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Backoff.h"
#include "platform/Object.h"
#include "platform/services/GameBackend.h"

namespace tiravel {

class Engine;
class MyPlayerData;

// The wallet's side of one match: the server takes its stake when it starts and pays its prizes from the
// finishing order the local player reports when the match ends for them. The local record takes the
// server's answers. A game without a wallet (signed out, a device playing on its own, the server out of
// reach) plays the match for practice, without coins. `record` must outlive the wallet's answers (it is
// the game's own record).
//
// A report that never reached the server (the connection was lost, or the server was away) is sent again
// after kSettleRetry's waits, kSettleTries times at most, even after the match screen is gone: the server
// answers a repeated report with its first answer, so it never pays twice.
class MatchWallet : public Object {
  public:
    static constexpr Backoff::Policy kSettleRetry{1, 2, 30};
    static constexpr int kSettleTries = 10;

    MatchWallet(Engine& engine, IGameBackend* backend, MyPlayerData& record)
        : engine_(engine), backend_(backend), record_(record) {}

    // Stakes an online match by its room, or an offline one of `seats` seats under a new reference.
    // `onNotEnoughCoins` runs when the server refuses the stake for the balance.
    void OpenOnline(const std::string& room, std::function<void()> onNotEnoughCoins);
    void OpenOffline(int seats, std::function<void()> onNotEnoughCoins);
    // Reports the finishing order (seat ids, first place first) once; a report made before the stake was
    // answered goes out when it is.
    void Report(std::vector<std::string> order, bool stalemate);

    bool staked() const { return !matchId_.empty(); }
    const std::string& matchId() const { return matchId_; }

  private:
    struct PendingReport {
        std::vector<std::string> order;
        bool stalemate = false;
    };

    // Marks the match opened; false when it was already, or when there is no wallet to stake with.
    bool Open();
    IGameBackend::WalletCallback OnStaked();
    ErrorCallback OnStakeRefused(std::function<void()> onNotEnoughCoins);
    void SendReport(const PendingReport& report);

    Engine& engine_;
    IGameBackend* backend_;
    MyPlayerData& record_;
    bool opened_ = false;
    bool practice_ = false;
    std::string matchId_;
    std::optional<PendingReport> pending_;
    bool reported_ = false;
};

}  // namespace tiravel
