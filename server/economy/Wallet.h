#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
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

    Wallet(Storage& storage, Catalogue catalogue, const Clock& clock, RoomWitnessBoard& rooms,
           Signers signers = {});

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
    nlohmann::json Settle(const std::string& playerId, const std::string& matchId,
                          const std::vector<std::string>& order, bool stalemate);
    // A staker of the match has left its room: the match settles when nobody else is awaited.
    void MemberLeft(const std::string& matchId, const std::string& playerId);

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
    nlohmann::json Stake(const std::string& playerId, const MatchRecord& proposed);
    // Settles the match once no staker is awaited; returns its state afterwards.
    std::string SettleIfComplete(EconomyTransaction& transaction, const MatchRecord& match);
    // Who of the match's stakers is still in its room; empty once the room has ended.
    std::vector<std::string> PlayersInRoom(const MatchRecord& match) const;
    bool Stranded(const std::string& matchId);
    std::int64_t Today() const;
    // The fields of a document `signer` signed for the player; refused when forged, altered or another's.
    static nlohmann::json SignedFor(const std::string& playerId, const std::optional<SignatureCheck>& signer,
                                    const SignedDocument& document, std::string_view kind);

    Storage& storage;
    const Catalogue catalogue;
    const Clock& clock;
    RoomWitnessBoard& rooms;
    const Signers signers;
    std::mutex openRoomMatchesMutex;
    // The room matches staked in this run and not settled yet, so that leavers of other rooms cost nothing.
    std::set<std::string> openRoomMatches;
    // The room matches that were open in the database when this run started. Their rooms are gone (they
    // died with the earlier run, or live in another server process on the same database): each settles
    // once its stakers who had not left have reported.
    std::set<std::string> strandedMatches;
};

}  // namespace tiravel::server
