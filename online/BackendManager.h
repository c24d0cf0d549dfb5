#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Behaviour.h"
#include "platform/services/GameBackend.h"

namespace tiravel {

// The long-lived online controller: it lives from the sign-in screen until the user switches account and
// registers itself in GameManager::backendManager.
class BackendManager : public Behaviour {
  public:
    // The signed-in player's backend id, also his user id and player name in the realtime and chat
    // services. Replaced by the next successful sign-in, never cleared.
    static inline std::string BackendId;
    static const std::string& LocalPlayerId() { return BackendId; }

    bool roomOwner = false;

    // ---- computer players
    // A fresh pre-drawn sequence in its text form: 100 dice values joined by ",", ";", 100 delays.
    std::string generateBotMoves();
    // Replaces GameManager's computer-player dice values and delays with those of `data`. A text that does
    // not parse leaves both lists empty (and says so in the log).
    void extractBotMoves(std::string_view data);

    // ---- data requests: one key of the local record, written from its local value
    void addCoinsRequest(int count);
    void removeCoinsRequest(int count);
    void addImmunityRequest(int count);
    void removeImmunityRequest(int count);
    void addSupersixRequest(int count);
    void removeSupersixRequest(int count);

    // ---- the packs of the shops: the server takes the price and adds the pack; the local record takes its
    // answer. `done` hears the server's refusal (e.g. "InsufficientBalance"), or nothing on success.
    using PurchaseDone = std::function<void(const std::optional<BackendError>&)>;
    void updateBoughtChats(int index, PurchaseDone done = {});
    void UpdateBoughtEmojis(int index, PurchaseDone done = {});

    // ---- starting a match
    // An offline match against computer players in every other seat, from a locally drawn sequence. The
    // caller has set GameManager::type (two seats for TwoPlayer, four otherwise).
    void PlayofflineMode();
    // A pass-and-play match of GameManager::localSeats on this device: every human seat is played here,
    // computer seats play from a locally drawn sequence, and no coins change hands.
    void PlayPassAndPlay();
    // The id of pass-and-play seat `seat` (0 is the device's own player): ids that sort in seat order
    // after the player's own, "_BOT" in those of computer seats.
    static std::string LocalSeatId(int seat, bool computer);
    // Loads the board scene, once per match however many start signals arrive.
    void LoadGameScene();
    // The computer-player sequence the last offline match was drawn from, in its text form.
    std::string offlineBotSequence;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void BuyPack(PackList list, int index, PurchaseDone done);
    static void WriteNumber(std::string_view key, int value);
};

}  // namespace tiravel
