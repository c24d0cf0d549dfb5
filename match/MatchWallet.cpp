/*
 * Stakes one match with the game backend and reports its finishing order. Opening passes through
 * Open, which lets one stake request out; the answer comes later and either stores the match id or
 * turns the match to practice. A report made before that answer waits in pending_, and the answer
 * sends it or drops it. Once sent, a report no longer uses the wallet's fields: SendSettlement
 * carries its own copy, and schedules itself again after a connection failure.
 */
#include "match/MatchWallet.h"

#include "core/GameManager.h"
#include "core/MyPlayerData.h"
#include "core/OperationReference.h"
#include "online/BackendManager.h"
#include "platform/BoundCallback.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {
namespace {

constexpr std::string_view kStillOpen = "open";

struct Settlement {
    std::string matchId;
    std::vector<std::string> order;
    bool stalemate = false;
};

// Sends the report, and again after a wait while it does not reach the server. Only the engine and the
// record are held, which outlive the match screen; the backend is looked up at each try.
void SendSettlement(Engine& engine, ObjectId owner, Settlement settlement, MyPlayerData& record,
                    std::shared_ptr<Backoff> retries) {
    IGameBackend* backend = engine.services().backend;
    if (backend == nullptr) {
        Log::Error("The match's report cannot be sent: no game backend");
        return;
    }
    // The failure callback below moves settlement away, and the order in which a call's arguments
    // are evaluated is unspecified. Reading the arguments from this copy keeps them whole either
    // way.
    const Settlement sent = settlement;
    backend->Settle(
        sent.matchId, sent.order, sent.stalemate,
        [record = &record](const WalletReply& reply) {
            record->ApplyServerValues(reply.values);
            Log::Info("Match {} reported: {}", reply.matchId, reply.state);
            // The others have yet to report: the prizes come when they have, into the server's record.
            if (reply.state == kStillOpen) {
                if (BackendManager* backend = GameManager::Instance().backendManager.Get()) {
                    backend->ReadBalanceAfterSettle();
                }
            }
        },
        [&engine, owner, settlement = std::move(settlement), record = &record,
         retries = std::move(retries)](const BackendError& error) mutable {
            // An error that is not a connection failure ends the sending at once. With
            // kSettleTries at 10, a connection failure at tries() 8 schedules another send, and
            // one at 9 gives up.
            if (!IsConnectionFailure(error) || retries->tries() + 1 >= MatchWallet::kSettleTries) {
                Log::Error("The match's report was refused: {}", error.message);
                return;
            }
            const double wait = retries->Next();
            Log::Info("The match's report did not reach the server ({}); sent again in {} s", error.errorName,
                      wait);
            // The same Backoff goes along with the settlement, so the count of tries carries over
            // from one send to the next.
            engine.scheduler().Schedule(owner, "settle", engine.clock().nowMicros() + ToMicros(wait),
                                        [&engine, owner, settlement = std::move(settlement), record,
                                         retries]() -> std::optional<Micros> {
                                            SendSettlement(engine, owner, settlement, *record, retries);
                                            return std::nullopt;
                                        });
        });
}

}  // namespace

void MatchWallet::OpenOnline(const std::string& room, std::function<void()> onNotEnoughCoins) {
    if (!Open()) {
        return;
    }
    backend_->StakeRoom(room, OnStaked(), OnStakeRefused(std::move(onNotEnoughCoins)));
}

void MatchWallet::OpenOffline(int seats, std::function<void()> onNotEnoughCoins) {
    if (!Open()) {
        return;
    }
    backend_->StakeOffline(NewOperationReference(), seats, OnStaked(),
                           OnStakeRefused(std::move(onNotEnoughCoins)));
}

bool MatchWallet::Open() {
    if (opened_) {
        return false;
    }
    // Set even without a backend, so a later call is turned away too. A null backend makes the
    // match practice from the start, and Report then does nothing.
    opened_ = true;
    practice_ = backend_ == nullptr;
    return !practice_;
}

IGameBackend::WalletCallback MatchWallet::OnStaked() {
    return BindTo(*this, [](MatchWallet& wallet, const WalletReply& reply) {
        // From here staked() is true. The id must be in place before the waiting report goes out,
        // because SendReport reads it.
        wallet.matchId_ = reply.matchId;
        wallet.record_.ApplyServerValues(reply.values);
        Log::Info("Stake of {} taken for match {}", reply.amount, reply.matchId);
        if (wallet.pending_) {
            wallet.SendReport(*wallet.pending_);
            wallet.pending_.reset();
        }
    });
}

ErrorCallback MatchWallet::OnStakeRefused(std::function<void()> onNotEnoughCoins) {
    return BindTo(*this, [onNotEnoughCoins = std::move(onNotEnoughCoins)](MatchWallet& wallet,
                                                                          const BackendError& error) {
        wallet.practice_ = true;
        // Without a stake there is no match id to report under, so a waiting report is dropped;
        // practice_ stops later ones.
        wallet.pending_.reset();
        if (error.errorName == "InsufficientBalance") {
            Log::Info("The stake was refused: not enough coins");
            if (onNotEnoughCoins) {
                onNotEnoughCoins();
            }
            return;
        }
        Log::Info("Playing for practice, without coins: {}", error.message);
    });
}

void MatchWallet::Report(std::vector<std::string> order, bool stalemate) {
    if (reported_ || practice_ || !opened_) {
        return;
    }
    // Set before the stake is looked at, so a second report cannot replace one that is still
    // waiting. A report made before opening returns above and leaves this unset.
    reported_ = true;
    PendingReport report{std::move(order), stalemate};
    if (!staked()) {
        pending_ = std::move(report);
        return;
    }
    SendReport(report);
}

void MatchWallet::SendReport(const PendingReport& report) {
    SendSettlement(engine_, id(), {matchId_, report.order, report.stalemate}, record_,
                   std::make_shared<Backoff>(kSettleRetry));
}

}  // namespace tiravel
