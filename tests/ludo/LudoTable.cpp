/*
 * Sets up a whole match for tests: engine, backend, board, seats and a scripted flow that decides
 * whose turn it is. The flow tells the board when a turn begins, plays and sends the local
 * player's rolls and moves, and turns incoming events into the same replay calls. The placing
 * helpers change a copy of the match state and hand it to ShowPosition. The shared GameManager
 * instance is reset with each table, so only one table can be in use at a time.
 */
#include "tests/ludo/LudoTable.h"

#include <algorithm>

#include "core/MatchEvents.h"
#include "ludo/GameDiceController.h"
#include "ludo/GamePowerPlay.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "online/BackendManager.h"
#include "platform/Button.h"
#include "tests/rules/Positions.h"

namespace tiravel::testing {
namespace {

GameDiceController* DiceOf(const PlayerObject& seat) {
    return seat.dice ? seat.dice->GetComponent<GameDiceController>() : nullptr;
}

std::string SeatPositions() {
    std::string text;
    for (const auto& seat : GameManager::Instance().playerObjects) {
        // Gives one bracket per seat, such as [ 10 -1 -1 -1 ], with -1 for a pawn in the yard.
        text += "[";
        for (const auto& object : seat->pawns) {
            text += " " + std::to_string(object->GetComponent<LudoPawnController>()->currentPosition);
        }
        text += " ]";
    }
    return text;
}

}  // namespace

// ---- the scripted match flow

void ScriptedMatchFlow::Awake() {
    // Without a realtime client the match is offline and no events are heard. The client must
    // therefore be in the services before this component is added.
    if (IRealtimeClient* realtime = engine().services().realtime) {
        events_ = EventSubscription(*realtime, [this](std::uint8_t code, const EventContent& content,
                                                      int sender) { OnEvent(code, content, sender); });
    }
}

void ScriptedMatchFlow::SetTurn() {
    GameManager& game = GameManager::Instance();
    for (const auto& seat : game.playerObjects) {
        if (GameDiceController* dice = DiceOf(*seat)) {
            dice->EnableDiceShadow();
        }
    }
    const auto& seat = game.playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
    if (GameDiceController* dice = DiceOf(*seat)) {
        dice->DisableDiceShadow();
    }
    game.currentPlayer = seat;
    // Logged before the board is told, so the entry holds the positions at the start of the turn,
    // before anyone has moved in it.
    turnLog.push_back(std::to_string(currentPlayerIndex) + ":" + SeatPositions());
    game.isMyTurn = seat->id == myId;
    // For another human neither branch runs: his client rolls and moves, and this one waits for
    // his events.
    if (seat->id == myId) {
        game.miniGame->setMyTurn();
    } else if (seat->isBot) {
        game.miniGame->BotTurn(true);
    }
}

void ScriptedMatchFlow::SendFinishTurn() {
    // Counted ahead of the check, so tests can see the end of a turn even with passTurns off.
    ++finishTurnCalls;
    if (!passTurns || SeatsPlaying() < 2) {
        return;
    }
    GameManager& game = GameManager::Instance();
    if (game.currentPlayer->isBot) {
        MoveOn(currentPlayerIndex);
        SetTurn();
        return;
    }
    if (IRealtimeClient* realtime = engine().services().realtime) {
        realtime->RaiseEvent(Code(MatchEventCode::NextPlayerTurn), NextPlayerTurnEvent{myIndex}.Encode());
    }
    MoveOn(myIndex);
    SetTurn();
    game.miniGame->setOpponentTurn();
}

void ScriptedMatchFlow::FinishedGame() {
    // Entered before the turn is ended, because MoveOn skips finished seats and SeatsPlaying
    // leaves them out: in a match of two, the first finish leaves one seat and the turn stays.
    finishedSeats.push_back(currentPlayerIndex);
    if (currentPlayerIndex == myIndex) {
        if (IRealtimeClient* realtime = engine().services().realtime) {
            realtime->RaiseEvent(Code(MatchEventCode::FinishedGame), FinishedGameEvent{myId}.Encode());
        }
    }
    SendFinishTurn();
}

bool ScriptedMatchFlow::IsFinished(int seat) const {
    return std::find(finishedSeats.begin(), finishedSeats.end(), seat) != finishedSeats.end();
}

void ScriptedMatchFlow::MoveOn(int from) {
    const auto& seats = GameManager::Instance().playerObjects;
    const int count = static_cast<int>(seats.size());
    // Tries the seats in order after from and ends with from itself. With four seats, from 2 and
    // seat 3 finished, it tries 3, then (2 + 2) % 4 = 0. If all are finished, the current seat
    // stays.
    for (int i = 1; i <= count; ++i) {
        const int next = (from + i) % count;
        if (!IsFinished(next)) {
            currentPlayerIndex = next;
            GameManager::Instance().currentPlayer = seats[static_cast<std::size_t>(next)];
            return;
        }
    }
}

int ScriptedMatchFlow::SeatsPlaying() const {
    return static_cast<int>(GameManager::Instance().playerObjects.size() - finishedSeats.size());
}

bool ScriptedMatchFlow::PlayLocalRoll(int value) {
    const DiceRollEvent roll{value, currentPlayerIndex};
    GameManager::Instance().miniGame->ReplayRoll(roll, roll.player);
    Send(Code(EnumGame::DiceRoll), roll.Encode());
    return true;
}

bool ScriptedMatchFlow::PlayLocalMove(int pawn, int steps) {
    const PawnMoveEvent move{pawn, currentPlayerIndex, steps};
    // Sent before it is played, so that events the move itself sets off, such as the end of the
    // turn, come after it. The true marks the move as made on this device; moves from the room
    // pass false.
    Send(Code(EnumGame::PawnMove), move.Encode());
    GameManager::Instance().miniGame->ReplayMove(move, move.player, true);
    return true;
}

void ScriptedMatchFlow::Send(std::uint8_t code, const EventContent& content) {
    if (IRealtimeClient* realtime = engine().services().realtime) {
        realtime->RaiseEvent(code, content);
    }
}

// Goes from the actor number to the member's name and from there to the seat with that id.
// Computer seats are skipped, so no member is taken for one; -1 means the sender has no seat. The
// client is used unchecked, as OnEvent is subscribed only if Awake found one.
int ScriptedMatchFlow::SeatOfSender(int sender) const {
    const auto& seats = GameManager::Instance().playerObjects;
    for (const RealtimePlayer& member : engine().services().realtime->PlayerList()) {
        for (std::size_t seat = 0; member.actorNumber == sender && seat < seats.size(); ++seat) {
            if (!seats[seat]->isBot && seats[seat]->id == member.name) {
                return static_cast<int>(seat);
            }
        }
    }
    return -1;
}

void ScriptedMatchFlow::OnEvent(std::uint8_t code, const EventContent& content, int sender) {
    const auto& seats = GameManager::Instance().playerObjects;
    const int count = static_cast<int>(seats.size());
    IMiniGame& board = *GameManager::Instance().miniGame;
    if (code == Code(EnumGame::DiceRoll)) {
        // Content that cannot be decoded gives an empty result and is dropped here. Whether the
        // sender may act for that seat is left to the board, which gets both seats.
        if (const auto roll = DiceRollEvent::Decode(content, count)) {
            board.ReplayRoll(*roll, SeatOfSender(sender));
        }
    } else if (code == Code(EnumGame::PawnMove)) {
        if (const auto move = PawnMoveEvent::Decode(content, count)) {
            board.ReplayMove(*move, SeatOfSender(sender), false);
        }
    } else if (code == Code(EnumGame::PawnRemove)) {
        if (const auto removal = PawnRemoveEvent::Decode(content, count)) {
            board.ReplayRemove(*removal, SeatOfSender(sender));
        }
    } else if (code == Code(MatchEventCode::NextPlayerTurn)) {
        const auto turn = NextPlayerTurnEvent::Decode(content, static_cast<int>(seats.size()));
        // Only the current seat's turn can end, so the same event arriving again after the turn
        // has moved on does nothing.
        if (turn && turn->player == currentPlayerIndex && !IsFinished(turn->player)) {
            MoveOn(turn->player);
            SetTurn();
        }
    } else if (code == Code(MatchEventCode::FinishedGame)) {
        if (const auto finished = FinishedGameEvent::Decode(content)) {
            for (std::size_t seat = 0; seat < seats.size(); ++seat) {
                if (seats[seat]->id == finished->playerName) {
                    finishedSeats.push_back(static_cast<int>(seat));
                }
            }
        }
    }
}

// ---- the table

LudoTable::LudoTable(const TableOptions& options, IRealtimeClient* realtime)
    : engine(EngineOptions{.settingsFile = {}, .randomSeed = options.seed}) {
    GameManager::ResetInstanceForTests();
    GameManager& game = GameManager::Instance();
    game.mode = options.mode;
    game.needToKillOpponentToEnterHome = options.mode != MyGameMode::Classic;
    engine.services().realtime = realtime;

    GameObject& online = engine.CreateObject("BackendManager");
    auto& backend = online.AddComponent<BackendManager>();
    backend.extractBotMoves(options.sequence.empty() ? backend.generateBotMoves() : options.sequence);

    GameObject& scene = engine.CreateObject("GameScene");
    board = LudoBoardBuilder::Build(scene);
    GameObject& gui = scene.CreateChild("GameGui");
    flow = &gui.AddComponent<ScriptedMatchFlow>();
    board.controller->GameGui = &gui;
    flow->myId = options.me;
    SeatPlayers(options);
    driver.StepOnce();  // every behaviour starts
}

LudoTable::~LudoTable() {
    // The player objects hold handles to objects of this engine, so they are dropped before the
    // engine, a member, is destroyed.
    GameManager::ResetInstanceForTests();
}

void LudoTable::SeatPlayers(const TableOptions& options) {
    GameManager& game = GameManager::Instance();
    std::vector<std::string> ids = options.ids;
    // Sorting makes the seat numbers depend on the ids alone, not on the order in which a test
    // lists them. options.me has to be one of them, or SeatOf gives -1.
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        game.playerObjects.push_back(std::make_shared<PlayerObject>(id, id, Sprite{}));
    }
    const int count = static_cast<int>(ids.size());
    flow->myIndex = SeatOf(options.me);
    game.myPlayerIndex = flow->myIndex;
    for (int seat = 0; seat < count; ++seat) {
        // The local player gets slot 0 and the others follow in turn order: with four seats and
        // seat 1 local, seat 0 gets (0 - 1 + 4) % 4 = 3. With two players the other one takes slot
        // 2 in place of 1.
        const int placement = (seat - flow->myIndex + count) % count;
        const auto slot = static_cast<std::size_t>(count == 2 && placement == 1 ? 2 : placement);
        PlayerObject& player = *game.playerObjects[static_cast<std::size_t>(seat)];
        player.dice = board.dice[slot];
        player.homeLockObjects = board.homeLocks[slot];
        player.pawns = board.pawns[slot];
        for (const Handle<GameObject>& pawn : player.pawns) {
            pawn->GetComponent<LudoPawnController>()->setPlayerIndex(seat);
        }
        if (game.needToKillOpponentToEnterHome) {
            player.homeLockObjects->SetActive(true);
        }
    }
    game.currentPlayer = game.playerObjects.front();
    board.controller->BeginMatch();
}

LudoPawnController& LudoTable::Pawn(int seat, int pawn) const {
    const auto& player = *GameManager::Instance().playerObjects.at(static_cast<std::size_t>(seat));
    return *player.pawns.at(static_cast<std::size_t>(pawn))->GetComponent<LudoPawnController>();
}

GameDiceController& LudoTable::Dice(int seat) const {
    return *DiceOf(*GameManager::Instance().playerObjects.at(static_cast<std::size_t>(seat)));
}

LudoPathObjectController& LudoTable::SquareOf(int seat, int position) const {
    // Pawn 0's path stands for the whole seat. A yard position of -1 becomes a huge index, and
    // at() throws.
    return *Pawn(seat, 0).path.at(static_cast<std::size_t>(position));
}

int LudoTable::SeatOf(const std::string& id) const {
    const auto& seats = GameManager::Instance().playerObjects;
    for (std::size_t seat = 0; seat < seats.size(); ++seat) {
        if (seats[seat]->id == id) {
            return static_cast<int>(seat);
        }
    }
    return -1;
}

// The reverse of SquareOf; -1 if the seat's path does not contain the square.
int LudoTable::PositionOf(int seat, int squareId) const {
    const auto& path = Pawn(seat, 0).path;
    for (std::size_t position = 0; position < path.size(); ++position) {
        if (path[position]->squareId == squareId) {
            return static_cast<int>(position);
        }
    }
    return -1;
}

void LudoTable::Put(int seat, int pawn, int position) const {
    // Working on a copy and showing the whole of it changes the match state and the picture
    // together, without a walk.
    rules::MatchState match = board.controller->Match();
    rules::testing::Put(match, seat, pawn, position);
    board.controller->ShowPosition(match);
}

void LudoTable::PutPair(int seat, int first, int second, int position) const {
    rules::MatchState match = board.controller->Match();
    rules::testing::Put(match, seat, first, position);
    rules::testing::Put(match, seat, second, position);
    // Both are put on the same square before they are joined; the second becomes the leader.
    rules::testing::Pair(match, seat, first, second);
    board.controller->ShowPosition(match);
}

void LudoTable::LetEnterHome(int seat, bool open) const {
    rules::MatchState match = board.controller->Match();
    match.Seat(seat).canEnterHome = open;
    board.controller->ShowPosition(match);
}

void LudoTable::SetComputerCounter(int counter) const {
    rules::MatchState match = board.controller->Match();
    match.computerCounter = counter;
    board.controller->ShowPosition(match);
}

void LudoTable::GiveTurnTo(int seat) const {
    // Goes round the normal end of a turn: no turn event is sent to the room and finishTurnCalls
    // does not change.
    flow->currentPlayerIndex = seat;
    flow->SetTurn();
}

void LudoTable::RollAsLocalHuman(int value) {
    GamePowerPlay& power = *board.powerPlay;
    // The super dice fixes the result of the roll. The roll is sent for the current seat, so the
    // local player's turn must have begun.
    power.superDice = true;
    power.superDiceValue = value;
    Dice(flow->myIndex).RollDice();
    driver.Advance(0.5);  // the roll animation
}

void LudoTable::AutoPlayLocalHuman() const {
    GameDiceController& dice = Dice(flow->myIndex);
    // One press at most per call, the dice before the pawns, and among pawns the lowest index that
    // can be pressed. When nothing can be pressed it does nothing, so it can be called every
    // frame.
    if (dice.button->CanPress()) {
        dice.button->Press();
        return;
    }
    for (int pawn = 0; pawn < BoardLayout::kPawnsPerPlace; ++pawn) {
        if (auto* button = Pawn(flow->myIndex, pawn).gameObject().GetComponent<Button>();
            button->CanPress()) {
            button->Press();
            return;
        }
    }
}

std::string LudoTable::Positions() const {
    return SeatPositions();
}

}  // namespace tiravel::testing
