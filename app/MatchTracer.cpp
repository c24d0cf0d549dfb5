#include "app/MatchTracer.h"

#include <set>

#include "core/GameManager.h"
#include "ludo/BoardLayout.h"
#include "ludo/GameDiceController.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "match/GameGUIController.h"
#include "match/LockstepChecker.h"
#include "match/RefereedMatch.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "scenes/GameScene.h"

namespace tiravel {

namespace {

LudoPawnController* PawnOf(const Handle<GameObject>& object) {
    return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

const LudoPawnController* FirstPawn(const PlayerObject& seat) {
    for (const auto& object : seat.pawns) {
        if (const auto* pawn = PawnOf(object)) {
            return pawn;
        }
    }
    return nullptr;
}

constexpr int kPlaces = 4;
constexpr int kSquaresPerArm = 13;
constexpr int kHomeColumnSquares = 5;
constexpr int kFirstHome = 72;

int Rotated(int place, int by) {
    return ((place - by) % kPlaces + kPlaces) % kPlaces;
}

// A square's id on the board of the client whose place `seatZeroPlace` holds seat 0, as that client's
// board numbers it (seat 0 in place 0).
int InSeatZeroView(int id, int seatZeroPlace) {
    const int track = BoardLayout::kTrackSquares;
    if (id < track) {
        return ((id - kSquaresPerArm * seatZeroPlace) % track + track) % track;
    }
    if (id < kFirstHome) {
        const int place = (id - track) / kHomeColumnSquares;
        return track + kHomeColumnSquares * Rotated(place, seatZeroPlace) + (id - track) % kHomeColumnSquares;
    }
    return kFirstHome + Rotated(id - kFirstHome, seatZeroPlace);
}

}  // namespace

bool MatchTracer::Observe(Engine& engine) {
    if (ended_) {
        return true;
    }
    GameGUIController* flow = GameScene::MatchFlow(engine, flow_);
    if (flow == nullptr || flow->playerObjects.empty()) {
        return false;
    }
    if (!started_) {
        startMicros_ = engine.clock().nowMicros();
        Begin(*flow);
    } else if (followed_.Get() != flow) {
        // A board set up again from the match's record (back in after a lost connection) is a flow of its
        // own: it is followed from there on, after a start line of its own.
        Detach();
        desyncsSeen_ = 0;
        Begin(*flow);
    }
    ObservePawns();
    ObserveDesyncs(*flow);
    if (flow->FinishWindowActive && ResultSettled(*flow, engine)) {
        WriteReveal(*flow);
        End(flow->stalemate);
        tally_.seconds = static_cast<double>(engine.clock().nowMicros() - startMicros_) / 1e6;
    }
    return ended_;
}

bool MatchTracer::ResultSettled(const GameGUIController& flow, Engine& engine) {
    const RefereedMatch* referee = flow.Referee();
    if (referee == nullptr || referee->result()) {
        return true;
    }
    const std::int64_t now = engine.clock().nowMicros();
    if (finishSeenMicros_ < 0) {
        finishSeenMicros_ = now;
    }
    return static_cast<double>(now - finishSeenMicros_) / 1e6 >= kResultWaitSeconds;
}

void MatchTracer::WriteDiceStart(const GameGUIController& flow) {
    if (const RefereedMatch* referee = flow.Referee()) {
        const RefereedDice& dice = referee->dice();
        Write({{"ev", "dice"},
               {"matchId", dice.matchId()},
               {"commitment", dice.commitment()},
               {"seat", flow.myIndex},
               {"nonce", dice.localNonce()}});
    }
}

void MatchTracer::WriteReveal(const GameGUIController& flow) {
    const RefereedMatch* referee = flow.Referee();
    if (referee == nullptr || !referee->result()) {
        return;
    }
    nlohmann::ordered_json nonces = nlohmann::ordered_json::array();
    for (const auto& nonce : referee->result()->nonces) {
        nonces.push_back({{"seat", nonce.seat}, {"nonce", nonce.nonce}});
    }
    Write({{"ev", "reveal"},
           {"matchId", referee->result()->matchId},
           {"seed", referee->result()->seed},
           {"nonces", nonces},
           {"superDice", referee->result()->superDice}});
}

void MatchTracer::Begin(GameGUIController& flow) {
    started_ = true;
    followed_ = &flow;
    seatIds_.clear();
    WriteBoard(flow);
    nlohmann::ordered_json seats = nlohmann::ordered_json::array();
    for (const auto& seat : flow.playerObjects) {
        seats.push_back({{"id", seat->id}, {"bot", seat->isBot}});
        seatIds_.push_back(seat->id);
    }
    const GameManager& game = GameManager::Instance();
    std::string sequence;
    if (const BackendManager* backend = game.backendManager.Get()) {
        sequence = game.isLocalMultiplayer ? backend->offlineBotSequence : backend->roomBotSequence;
    }
    Write({{"ev", "start"},
           {"mode", std::string(ToString(game.mode))},
           {"seats", seats},
           {"first", flow.currentPlayerIndex},
           {"bt", sequence}});
    WriteDiceStart(flow);
    pawns_.clear();
    FollowFlow(flow);
    FollowRolls(flow);
    for (std::size_t seat = 0; seat < flow.playerObjects.size(); ++seat) {
        const PlayerObject& player = *flow.playerObjects[seat];
        for (std::size_t i = 0; i < player.pawns.size(); ++i) {
            if (auto* pawn = PawnOf(player.pawns[i])) {
                pawns_.push_back({static_cast<int>(seat), static_cast<int>(i), pawn->currentPosition, pawn});
            }
        }
    }
    FollowPawns();
}

// Squares are numbered as seat 0's client sees the board, whichever place this client's screen gives it.
void MatchTracer::WriteBoard(const GameGUIController& flow) {
    nlohmann::ordered_json paths = nlohmann::ordered_json::array();
    std::set<int> protectedSquares;
    int length = 0;
    const LudoPawnController* firstPawn =
        flow.playerObjects.empty() ? nullptr : FirstPawn(*flow.playerObjects[0]);
    const int seatZeroPlace = firstPawn != nullptr && !firstPawn->path.empty() && firstPawn->path[0]
                                  ? firstPawn->path[0]->squareId / kSquaresPerArm
                                  : 0;
    for (const auto& seat : flow.playerObjects) {
        nlohmann::ordered_json path = nlohmann::ordered_json::array();
        if (const auto* pawn = FirstPawn(*seat)) {
            for (const auto& square : pawn->path) {
                if (square) {
                    const int id = InSeatZeroView(square->squareId, seatZeroPlace);
                    path.push_back(id);
                    if (square->isProtectedPlace) {
                        protectedSquares.insert(id);
                    }
                }
            }
            length = pawn->PathLength();
        }
        paths.push_back(path);
    }
    Write({{"ev", "board"}, {"N", length}, {"paths", paths}, {"protected", protectedSquares}});
}

// A turn is written as it begins, also one that ends at once (a leaver's seat that goes as its turn
// begins), and a place as it is taken: a client that begins and ends a turn in one step writes it as the
// client that played it over several did.
void MatchTracer::FollowFlow(GameGUIController& flow) {
    flow.onTurnBegan = [this](int seat) { TurnBegan(seat); };
    flow.onPlaceTaken = [this](int seat, int place) { PlaceTaken(seat, place); };
}

void MatchTracer::TurnBegan(int seat) {
    ++tally_.turns;
    Write({{"ev", "turn"}, {"seat", seat}});
}

void MatchTracer::PlaceTaken(int seat, int place) {
    tally_.places.push_back(seat);
    Write({{"ev", "finish"}, {"seat", seat}, {"place", place}});
}

MatchTracer::~MatchTracer() {
    Detach();
}

void MatchTracer::Detach() {
    if (GameGUIController* flow = followed_.Get()) {
        flow->onTurnBegan = nullptr;
        flow->onPlaceTaken = nullptr;
    }
    for (const Handle<GameDiceController>& dice : dice_) {
        if (GameDiceController* controller = dice.Get()) {
            controller->onRollStarted = nullptr;
        }
    }
    for (const PawnState& state : pawns_) {
        if (LudoPawnController* pawn = state.controller.Get()) {
            pawn->onMoved = nullptr;
            pawn->onPairChanged = nullptr;
        }
    }
}

// A move, a capture or a pair link is written as the pawn's position or link changes, in the order the
// rules change them: the arrival of one move captures and pairs before the next move starts, however many
// come in one step.
void MatchTracer::FollowPawns() {
    for (std::size_t i = 0; i < pawns_.size(); ++i) {
        if (LudoPawnController* pawn = pawns_[i].controller.Get()) {
            pawn->onMoved = [this, i](int /*from*/, int to) { PawnMoved(i, to); };
            pawn->onPairChanged = [this, i](int partner) { PairChanged(i, partner); };
        }
    }
}

void MatchTracer::PawnMoved(std::size_t pawn, int to) {
    WritePawnChange(pawns_[pawn], to);
}

void MatchTracer::PairChanged(std::size_t pawn, int partner) {
    const PawnState& state = pawns_[pawn];
    Write({{"ev", "pair"}, {"seat", state.seat}, {"pawn", state.pawn}, {"with", partner}});
}

// A roll is written as it starts, the moment its value is decided, on the roller's client and on every
// client that replays it alike; several rolls and moves that come in one step keep their order.
void MatchTracer::FollowRolls(const GameGUIController& flow) {
    dice_.clear();
    for (std::size_t seat = 0; seat < flow.playerObjects.size(); ++seat) {
        const PlayerObject& player = *flow.playerObjects[seat];
        auto* dice = player.dice ? player.dice->GetComponent<GameDiceController>() : nullptr;
        dice_.emplace_back(dice);
        if (dice != nullptr) {
            dice->onRollStarted = [this, seat = static_cast<int>(seat)](int value) {
                RollStarted(seat, value);
            };
        }
    }
}

// A refereed roll carries its index in its stream; the local player's super dice takes none.
void MatchTracer::RollStarted(int seat, int value) {
    ObservePawns();
    ++tally_.rolls;
    nlohmann::ordered_json line = {{"ev", "roll"}, {"seat", seat}, {"value", value}};
    if (const GameGUIController* flow = flow_.Get(); flow != nullptr && flow->Referee() != nullptr) {
        if (const auto index = flow->PlayingRollIndex()) {
            line["index"] = *index;
        } else {
            line["super"] = true;
        }
    }
    Write(line);
}

// What the pawns told as they moved is written already; this catches a change made without telling.
void MatchTracer::ObservePawns() {
    for (PawnState& state : pawns_) {
        const LudoPawnController* pawn = state.controller.Get();
        if (pawn != nullptr && pawn->currentPosition != state.position) {
            WritePawnChange(state, pawn->currentPosition);
        }
    }
}

// A pawn's position holds the target as soon as it starts walking; back at -1 it was sent home.
void MatchTracer::WritePawnChange(PawnState& state, int to) {
    if (to < 0) {
        ++tally_.captures;
        Write({{"ev", "capture"}, {"seat", state.seat}, {"pawn", state.pawn}, {"by", movingSeat_}});
    } else {
        ++tally_.moves;
        movingSeat_ = state.seat;
        Write({{"ev", "move"},
               {"seat", state.seat},
               {"pawn", state.pawn},
               {"from", state.position},
               {"to", to}});
    }
    state.position = to;
}

void MatchTracer::End(bool stalemate) {
    ended_ = true;
    Detach();
    if (stalemate) {
        tally_.stalemate = true;
        Write({{"ev", "stalemate"}});
    }
    Write({{"ev", "end"},
           {"places", tally_.places},
           {"coins", GameManager::Instance().myPlayerData.GetCoins()}});
}

void MatchTracer::Write(const nlohmann::ordered_json& line) {
    if (trace_ != nullptr) {
        *trace_ << line.dump() << '\n';
    }
}

void MatchTracer::ObserveDesyncs(const GameGUIController& flow) {
    const auto* lockstep = flow.gameObject().GetComponent<LockstepChecker>();
    if (lockstep == nullptr) {
        return;
    }
    const auto& desyncs = lockstep->desyncs();
    for (; desyncsSeen_ < desyncs.size(); ++desyncsSeen_) {
        const Desync& desync = desyncs[desyncsSeen_];
        ++tally_.desyncs;
        nlohmann::ordered_json line = {{"ev", "desync"},      {"turn", desync.turn},
                                       {"seat", desync.seat}, {"peer", desync.peerSeat},
                                       {"mine", desync.mine}, {"theirs", desync.theirs}};
        if (!desync.detail.empty()) {
            line["detail"] = desync.detail;
        }
        Write(line);
    }
}

}  // namespace tiravel
