#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tiravel::server {

class SettlementQueue;
class Wallet;

// A room as the realtime service vouches for it to the wallet: who is in it now and what it plays for.
struct WitnessedRoom {
    // This room's own id. A room's name is free again once the room ends, so the name alone does not
    // tell one match from the next.
    std::string matchId;
    std::map<std::string, std::variant<std::string, std::int32_t>> customProperties;
    std::vector<std::string> memberIds;  // backend player ids, in joining order
};

// What the realtime service answers the wallet about its rooms.
class RoomWitness {
  public:
    virtual ~RoomWitness() = default;
    // The room of that name, or empty when there is none. Blocks until the room has answered: call it
    // from blocking work, never from a network thread.
    virtual std::optional<WitnessedRoom> FindRoom(const std::string& roomName) = 0;
};

// Where the realtime service offers its witness and tells who left which room, and where the wallet
// looks for them; where the wallet's owner offers the wallet and its settlement queue, which the rooms
// stake and settle their refereed matches through. Either side may come first; a server without
// realtime rooms has no witness.
class RoomWitnessBoard {
  public:
    using MemberLeftHandler = std::function<void(const std::string& matchId, const std::string& playerId)>;

    void Offer(RoomWitness* roomWitness) {
        std::lock_guard lock(mutex);
        witness = roomWitness;
    }
    RoomWitness* Witness() const {
        std::lock_guard lock(mutex);
        return witness;
    }
    // Null pointers withdraw the offer. Call the wallet's blocking operations from blocking work only.
    void OfferWallet(Wallet* offeredWallet, SettlementQueue* offeredSettlements) {
        std::lock_guard lock(mutex);
        wallet = offeredWallet;
        settlements = offeredSettlements;
    }
    Wallet* OfferedWallet() const {
        std::lock_guard lock(mutex);
        return wallet;
    }
    SettlementQueue* Settlements() const {
        std::lock_guard lock(mutex);
        return settlements;
    }
    void OnMemberLeft(MemberLeftHandler handler) {
        std::lock_guard lock(mutex);
        memberLeft = std::move(handler);
    }
    // The server stops: the members its closing connections drop have not left their matches, which
    // wait for them in the next run.
    void Close() {
        std::lock_guard lock(mutex);
        closed = true;
    }
    // Called by the realtime service when a member leaves a room or drops; must not block.
    void MemberLeft(const std::string& matchId, const std::string& playerId) const {
        MemberLeftHandler handler;
        {
            std::lock_guard lock(mutex);
            if (!closed) {
                handler = memberLeft;
            }
        }
        if (handler) {
            handler(matchId, playerId);
        }
    }

  private:
    mutable std::mutex mutex;
    RoomWitness* witness = nullptr;
    Wallet* wallet = nullptr;
    SettlementQueue* settlements = nullptr;
    MemberLeftHandler memberLeft;
    bool closed = false;
};

}  // namespace tiravel::server
