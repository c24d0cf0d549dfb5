#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Clock.h"
#include "server/Storage.h"
#include "server/economy/Catalogue.h"
#include "server/economy/RefereedMatch.h"
#include "server/economy/RoomWitness.h"
#include "server/standins/SignedDocument.h"

namespace tiravel::server {

// The only writer of the economy: every change of coins, packs, statistics and the wheel's time is one
// of these operations, checked against the catalogue, the server's clock and the rooms, and written in
// one transaction with its ledger rows. An operation whose reference was applied before answers what
// it answered the first time and changes nothing. Every answer carries "values": the new values of
// the keys it changed, in the record's encoding. Refusals are ServiceErrors; they change nothing.
class Wallet {
  public:
    // The keys that check what the store and the advert network signed; without one, nothing of theirs
    // is credited.
    struct Signers {
        std::optional<SignatureCheck> store;
        std::optional<SignatureCheck> adverts;
    };

    // How long a server run may go unseen before its open room matches count as lost with it.
    static constexpr std::chrono::seconds kRunLease{60};

    // Starts a run of its own: refunds the open room matches of runs that are gone.
    Wallet(Storage& storage, Catalogue catalogue, const Clock& clock, RoomWitnessBoard& rooms,
           Signers signers = {});
    // The run stops: its open room matches are left to the next run that looks.
    ~Wallet();
    Wallet(const Wallet&) = delete;
    Wallet& operator=(const Wallet&) = delete;

    const Catalogue& Prices() const { return catalogue; }

    // The initial record, once per account, at its first sign-in (an account that received it before
    // the server kept the economy keeps what it has).
    void GrantInitialRecord(const std::string& playerId, bool socialAccount);

    // Refereed matches: their room takes every human seat's stake at the start, once per player and
    // match, and the match is paid by the referee's own record, once. Blocking: call them from
    // blocking work (the room hands its result to a SettlementQueue, which calls SettleRefereedMatch).
    std::vector<SeatStake> StakeRefereedMatch(const RefereedMatch& match);
    RefereedSettlement SettleRefereedMatch(const RefereedResult& result);

    // A client's own stake for its room: the stake the room took at its start, as a repeated answer.
    nlohmann::json StakeRoom(const std::string& playerId, const std::string& roomName);
    nlohmann::json StakeOffline(const std::string& playerId, const std::string& reference, int seats);
    // A player's report of how its match ended: it settles an offline match; for a refereed one it only
    // confirms (a report that differs from the record is logged) and answers the match's state.
    nlohmann::json Settle(const std::string& playerId, const std::string& matchId,
                          const std::vector<std::string>& order, bool stalemate);
    // Gives every staker of a refereed match its stake back, once, unless the match has ended.
    void RefundRefereedMatch(const std::string& matchId);
    // Marks this run as living, and refunds the open room matches of runs that are gone (another server
    // process that died, with its rooms). Call it well within kRunLease, from blocking work.
    void KeepRunAlive();

    nlohmann::json BuyPack(const std::string& playerId, std::string_view listKey, std::int64_t index,
                           const std::string& reference);
    // Spends `count` of a power-up the player owns ("SuperSix" or "Immunity").
    nlohmann::json UsePowerUp(const std::string& playerId, std::string_view powerUpKey, std::int64_t count,
                              const std::string& reference);
    nlohmann::json SpinWheel(const std::string& playerId, bool free, const std::string& reference);
    nlohmann::json LinkBonus(const std::string& playerId);
    nlohmann::json InviteReward(const std::string& playerId, const std::string& requestId,
                                const std::string& invitedSocialId);
    nlohmann::json ShareReward(const std::string& playerId, const std::string& postId,
                               const std::string& matchId);
    // Credits the product of a store receipt once per receipt.
    nlohmann::json Purchase(const std::string& playerId, const SignedDocument& receipt);
    // Pays a rewarded video once per completion, up to the day's number.
    nlohmann::json AdReward(const std::string& playerId, const SignedDocument& completion);

  private:
    class Operation;

    // Runs `work` once per (player, operation, reference) under the player's lock.
    nlohmann::json Once(const std::string& playerId, std::string_view operation, const std::string& reference,
                        const std::function<nlohmann::json(Operation&)>& work);
    // The player's stake of a match whose row and player are locked, taken once: `first`, the answer
    // stored when it was taken before, repeated.
    nlohmann::json TakeStake(EconomyTransaction& transaction, const MatchRecord& match,
                             const std::string& playerId, const std::optional<std::string>& first);
    std::vector<SeatStake> TakeStakes(EconomyTransaction& transaction, const MatchRecord& proposed,
                                      const std::vector<std::string>& humanIds);
    std::int64_t Today() const;
    // The fields of a document `signer` signed for the player; refused when forged, altered or another's.
    static nlohmann::json SignedFor(const std::string& playerId, const std::optional<SignatureCheck>& signer,
                                    const SignedDocument& document, std::string_view kind);

    Storage& storage;
    const Catalogue catalogue;
    const Clock& clock;
    RoomWitnessBoard& rooms;
    const Signers signers;
    // This run's own id, which its room matches carry.
    const std::string runId;
};

}  // namespace tiravel::server
