#include "match/TurnEvents.h"

#include <algorithm>
#include <utility>

#include "core/GameManager.h"
#include "match/GameGUIController.h"
#include "match/LockstepChecker.h"
#include "match/MatchSocial.h"
#include "match/PlayerAvatarController.h"
#include "match/RefereedMatch.h"
#include "platform/Log.h"

namespace tiravel {

namespace {

// The sender name of the refereeing server's events; no member's name (backend ids hold no space).
constexpr std::string_view kRefereeName = "the server";

// A seat that left the room: its panel is neither active nor finished.
bool Gone(const PlayerAvatarController* panel) {
    return panel != nullptr && !panel->Active && !panel->finished;
}

}  // namespace

// Tells the turn events when another player leaves the room, for as long as they live.
class TurnEvents::RoomListener : public IRealtimeCallbacks {
  public:
    RoomListener(TurnEvents& owner, IRealtimeClient& client) : owner_(owner), client_(client) {
        client_.AddCallbackTarget(*this);
    }
    ~RoomListener() override { client_.RemoveCallbackTarget(*this); }
    RoomListener(const RoomListener&) = delete;
    RoomListener& operator=(const RoomListener&) = delete;

    void OnPlayerLeftRoom(const RealtimePlayer& player) override {
        owner_.flow_.OnRealtimePlayerDisconnected(player);
    }
    void OnPlayerAway(const RealtimePlayer& player, int /*seconds*/) override {
        owner_.flow_.ShowSeatAway(player.name, true);
    }
    void OnPlayerReturned(const RealtimePlayer& player) override {
        owner_.flow_.ShowSeatAway(player.name, false);
    }

  private:
    TurnEvents& owner_;
    IRealtimeClient& client_;
};

TurnEvents::TurnEvents(GameGUIController& flow, IRealtimeClient* realtime)
    : flow_(flow), realtime_(realtime) {
    if (realtime_ != nullptr) {
        events_ = EventSubscription(*realtime_, [this](std::uint8_t code, const EventContent& content,
                                                       int sender) { OnEvent(code, content, sender); });
        roomListener_ = std::make_unique<RoomListener>(*this, *realtime_);
    }
}

TurnEvents::~TurnEvents() = default;

// The service stamps every event with its sender: an event that speaks for a player is taken only from
// that player. A content that does not decode is dropped here (its decoder says why).
void TurnEvents::OnEvent(std::uint8_t code, const EventContent& content, int senderActor) {
    Log::Debug("received event: {}", code);
    if (GameManager::Instance().recordToReplay) {
        return;  // joins the record of a match entered while it runs, which the board plays first
    }
    RefereedMatch* referee = flow_.referee_.get();
    const bool fromReferee = referee != nullptr && senderActor == RefereedMatch::kServerActor;
    std::string sender = fromReferee ? std::string(kRefereeName) : SenderName(senderActor);
    const int senderSeat = HumanSeatOf(sender);
    const auto queue = [&](auto event) {
        if (!event) {
            return;
        }
        TurnEvent turnEvent{*event, std::move(sender), senderSeat, std::nullopt};
        if (fromReferee) {
            turnEvent.senderSeat = RefereeSpeaksFor(turnEvent);
        }
        if constexpr (std::is_same_v<std::decay_t<decltype(*event)>, DiceRollEvent>) {
            // Every roll the server announced counts in its stream, in the room's order.
            if (referee != nullptr) {
                const int seat = event->player;
                turnEvent.rollIndex = referee->OnRollAnnounced(
                    seat, event->steps, flow_.playerObjects[static_cast<std::size_t>(seat)]->isBot,
                    seat == flow_.myIndex && senderSeat == flow_.myIndex);
            }
        }
        Queue(std::move(turnEvent));
    };
    switch (code) {
        case Code(EnumGame::DiceRoll):
            Log::Debug("Received event Ludo: {}", code);
            return queue(DiceRollEvent::Decode(content, Seats()));
        case Code(EnumGame::PawnMove):
            Log::Debug("Received event Ludo: {}", code);
            return queue(PawnMoveEvent::Decode(content, Seats()));
        case Code(EnumGame::PawnRemove):
            Log::Debug("Received event Ludo: {}", code);
            if (const auto removal = PawnRemoveEvent::Decode(content, Seats())) {
                if (IMiniGame* board = GameManager::Instance().miniGame.Get()) {
                    board->ReplayRemove(*removal, senderSeat);
                }
            }
            return;
        case Code(MatchEventCode::NextPlayerTurn):
            return queue(NextPlayerTurnEvent::Decode(content, Seats()));
        case Code(MatchEventCode::FinishedGame):
            return queue(FinishedGameEvent::Decode(content));
        case Code(MatchEventCode::SendChatMessage):
            if (const auto message = ChatMessageEvent::Decode(content)) {
                Log::Debug("Received message {} from {}", message->phrase, message->playerName);
                if (NamesItsSender(message->playerName, sender, "chat message")) {
                    flow_.social_->OnChatMessage(*message);
                }
            }
            return;
        case Code(MatchEventCode::SendChatEmojiMessage):
            if (const auto emoji = ChatEmojiEvent::Decode(content);
                emoji && NamesItsSender(emoji->playerName, sender, "chat emoji")) {
                flow_.social_->OnChatEmoji(*emoji);
            }
            return;
        case Code(MatchEventCode::AddFriend):
            if (const auto request = AddFriendEvent::Decode(content);
                request && NamesItsSender(request->playerName, sender, "friend request")) {
                flow_.social_->OnAddFriend(*request);
            }
            return;
        case kBoardDigestCode:
            if (auto* lockstep = flow_.gameObject().GetComponent<LockstepChecker>()) {
                lockstep->OnDigest(BoardDigestEvent::Decode(content, Seats()), senderSeat, sender);
            }
            return;
        default:
            return;
    }
}

int TurnEvents::RefereeSpeaksFor(const TurnEvent& event) const {
    return std::visit(
        [&](const auto& what) -> int {
            using Event = std::decay_t<decltype(what)>;
            if constexpr (std::is_same_v<Event, NextPlayerTurnEvent>) {
                return what.player;
            } else if constexpr (std::is_same_v<Event, DiceRollEvent> ||
                                 std::is_same_v<Event, PawnMoveEvent>) {
                return flow_.playerObjects[static_cast<std::size_t>(what.player)]->isBot ? what.player : -1;
            } else {
                return -1;
            }
        },
        event.what);
}

// Turn ends name their turn: one for a later turn waits for it, one for an earlier turn (a late one, or
// the server's for a turn this client already passed on) can never be taken and must not hold up the
// events behind it.
std::optional<TurnEvents::TurnEventState> TurnEvents::TurnNumberState(const TurnEvent& event) const {
    const auto* turnEnd = std::get_if<NextPlayerTurnEvent>(&event.what);
    const int current = flow_.TurnNumber();
    if (turnEnd == nullptr || turnEnd->turn <= 0 || current <= 0 || !flow_.AllPlayersReady) {
        return std::nullopt;
    }
    if (turnEnd->turn < current) {
        return TurnEventState::Void;
    }
    if (turnEnd->turn > current) {
        return TurnEventState::Early;
    }
    return std::nullopt;
}

void TurnEvents::OnPlayerLeft(const std::string& name) {
    Queue({Departure{}, name, HumanSeatOf(name), std::nullopt});
}

void TurnEvents::PlayLocalRoll(int value) {
    const DiceRollEvent roll{value, flow_.currentPlayerIndex};
    if (IMiniGame* board = GameManager::Instance().miniGame.Get()) {
        board->ReplayRoll(roll, roll.player);
    }
    flow_.RaiseEvent(Code(EnumGame::DiceRoll), roll.Encode());
}

void TurnEvents::PlayLocalMove(int pawn, int steps) {
    const PawnMoveEvent move{pawn, flow_.currentPlayerIndex, steps};
    flow_.RaiseEvent(Code(EnumGame::PawnMove), move.Encode());
    if (IMiniGame* board = GameManager::Instance().miniGame.Get()) {
        board->ReplayMove(move, move.player, true);
    }
}

// A client can be behind the others (a computer's move or a walk still under way, a slower clock), so a
// roll, a move, a turn end or a finish can come before its turn here. They are kept in the order they came
// (each sender's in its sending order, and a sender acts only after the events that led to its turn) and
// each is taken once this client's turn has reached the seat it is for: none is dropped for being early.
void TurnEvents::Queue(TurnEvent event) {
    turnEvents_.push_back(std::move(event));
    ApplyTurnEvents();
}

void TurnEvents::ApplyTurnEvents() {
    if (applyingTurnEvents_) {
        return;  // the turn an applied event begins comes back here through the loop below
    }
    applyingTurnEvents_ = true;
    while (!turnEvents_.empty()) {
        if (StateOf(turnEvents_.front()) == TurnEventState::Early) {
            break;
        }
        const TurnEvent event = std::move(turnEvents_.front());
        turnEvents_.pop_front();
        Apply(event);
    }
    applyingTurnEvents_ = false;
}

// Void: the event can never be taken (the match is over, its seat has left, it speaks for a seat that is
// not its sender's); the handler it goes to drops it and says why. So no event another player crafts can
// hold up the events behind it.
TurnEvents::TurnEventState TurnEvents::StateOf(const TurnEvent& event) const {
    if (std::holds_alternative<Departure>(event.what)) {
        return TurnEventState::Ready;  // taking it decides when the seat comes off the board
    }
    if (flow_.FinishWindowActive) {
        return TurnEventState::Void;
    }
    if (const auto* finish = std::get_if<FinishedGameEvent>(&event.what)) {
        return FinishStateOf(*finish);
    }
    const int seat = std::visit(
        [](const auto& what) {
            if constexpr (requires { what.player; }) {
                return what.player;
            } else {
                return -1;
            }
        },
        event.what);
    const PlayerObject& player = *flow_.playerObjects[static_cast<std::size_t>(seat)];
    if (seat != event.senderSeat || Gone(flow_.AvatarOf(player))) {
        return TurnEventState::Void;
    }
    if (const auto byTurnNumber = TurnNumberState(event)) {
        return *byTurnNumber;
    }
    const auto& current = GameManager::Instance().currentPlayer;
    // Before the ready wait is over the first seat is chosen but its turn has not begun here.
    if (!flow_.AllPlayersReady) {
        return TurnEventState::Early;
    }
    if (current && current.get() == &player && seat == flow_.currentPlayerIndex) {
        return TurnEventState::Ready;
    }
    // While another player's turn runs here, that player's events come first: one for a third seat is
    // stale (a duplicate) or false. Only a computer's turn, the local player's or the wait before the first
    // turn can have events of the next seats come early.
    const bool remoteTurn = current && !current->isBot && !flow_.IsLocalHuman(*current);
    return remoteTurn ? TurnEventState::Void : TurnEventState::Early;
}

// A player finishes on his own turn (his last pawn home), or when his client has placed him last. Turns of
// humans reach this client in the order their events were sent, but a computer's turns are played here
// without events, and the finisher's client may be ahead: a computer's last move may still be to come. So
// a finish that comes during a computer's turn waits until that turn has ended or the computer has
// finished here.
TurnEvents::TurnEventState TurnEvents::FinishStateOf(const FinishedGameEvent& finish) const {
    // The server's finishes come in its own order, a computer's during its turn: nothing to wait for.
    if (flow_.referee_) {
        return TurnEventState::Ready;
    }
    const auto& current = GameManager::Instance().currentPlayer;
    if (!flow_.AllPlayersReady || !current || !current->isBot || !flow_.IsPlaying(*current)) {
        return TurnEventState::Ready;  // the handler drops what it cannot take
    }
    const bool seated = std::any_of(flow_.playerObjects.begin(), flow_.playerObjects.end(),
                                    [&](const auto& seat) { return seat->id == finish.playerName; });
    return seated ? TurnEventState::Early : TurnEventState::Ready;
}

void TurnEvents::Apply(const TurnEvent& event) {
    IMiniGame* board = GameManager::Instance().miniGame.Get();
    std::visit(
        [&](const auto& what) {
            using Event = std::decay_t<decltype(what)>;
            if constexpr (std::is_same_v<Event, Departure>) {
                TakeDeparture(event.sender);
            } else if constexpr (std::is_same_v<Event, NextPlayerTurnEvent>) {
                OnNextPlayerTurn(what, event.sender, event.senderSeat);
            } else if constexpr (std::is_same_v<Event, FinishedGameEvent>) {
                OnFinishedGame(what, event.sender);
            } else if constexpr (std::is_same_v<Event, DiceRollEvent>) {
                playingRollIndex_ = event.rollIndex;
                if (board != nullptr) {
                    board->ReplayRoll(what, event.senderSeat);
                }
            } else if (board != nullptr) {
                board->ReplayMove(what, event.senderSeat, false);
            }
        },
        event.what);
}

void TurnEvents::OnNextPlayerTurn(const NextPlayerTurnEvent& event, const std::string& sender,
                                  int senderSeat) {
    if (event.player != senderSeat) {
        Log::Warn("Dropped next-turn event for seat {} from {}: not that seat's player", event.player,
                  sender);
        return;
    }
    // A turn end names its turn (an older peer's does not): a late one cannot end a later turn.
    if (event.turn > 0 && event.turn != flow_.TurnNumber()) {
        Log::Warn("Dropped the end of turn {} from {} in turn {}", event.turn, sender, flow_.TurnNumber());
        return;
    }
    const PlayerAvatarController* panel =
        flow_.AvatarOf(*flow_.playerObjects[static_cast<std::size_t>(senderSeat)]);
    // A player who has just finished still ends the turn he finished in (his client passes it on after
    // its finish event), so that turn is passed here too; a seat that left ends nothing.
    if (!Gone(panel) && event.player == flow_.currentPlayerIndex && !flow_.FinishWindowActive) {
        const bool endsLocalTurn = flow_.IsLocalHuman(flow_.CurrentSeat());
        flow_.setCurrentPlayerIndex(event.player);
        flow_.SetTurn();
        // The server ended the local player's turn (its clock ran out there first): his dice goes.
        if (IMiniGame* board = GameManager::Instance().miniGame.Get(); endsLocalTurn && board != nullptr) {
            board->setOpponentTurn();
        }
    }
}

void TurnEvents::OnFinishedGame(const FinishedGameEvent& event, const std::string& sender) {
    // In a refereed room every finish is the server's.
    if (sender != kRefereeName && !NamesItsSender(event.playerName, sender, "finish")) {
        return;
    }
    // The server's news of the local player's own finish may come before his pawn's walk home ends: it is
    // his finish, taken once, whichever comes first.
    const bool mine = sender == kRefereeName && event.playerName == flow_.LocalRoomName();
    flow_.SetFinishGame(event.playerName, mine);
}

// Clients of one match are at different points of it when a player leaves: one still replays his last
// turn, another plays the computers' turns after it. Taking his pawns off the board when the news comes
// would change the board at a different point on each, and the computers' choices with it. So the seat
// stays until his next turn begins, which is the same point on every client, and no client keeps waiting
// for him: in his own turn it goes at once.
void TurnEvents::TakeDeparture(const std::string& name) {
    const int seat = flow_.GetPlayerPosition(name);
    if (seat >= 0 && DepartureWaitsForItsTurn(seat)) {
        departedSeats_.push_back(seat);
        return;
    }
    if (seat >= 0) {
        flow_.setPlayerDisconnected(seat);
    }
    if (!AnotherClientRemains(seat)) {
        // Nobody is left to keep in step with: the seats of the players who left go now.
        for (const int left : std::exchange(departedSeats_, {})) {
            flow_.setPlayerDisconnected(left);
        }
    }
    flow_.CheckPlayersIfShouldFinishGame();
}

bool TurnEvents::DepartureWaitsForItsTurn(int seat) const {
    // The referee takes a leaver's seat off the moment he goes, and counts no turn for it: so does this
    // client, where its events have reached that moment.
    if (flow_.referee_) {
        return false;
    }
    return flow_.AllPlayersReady && !flow_.FinishWindowActive && seat != flow_.currentPlayerIndex &&
           flow_.IsPlaying(*flow_.playerObjects[static_cast<std::size_t>(seat)]) &&
           AnotherClientRemains(seat);
}

bool TurnEvents::AnotherClientRemains(int leaver) const {
    for (std::size_t i = 0; i < flow_.playerObjects.size(); ++i) {
        const PlayerObject& seat = *flow_.playerObjects[i];
        const int index = static_cast<int>(i);
        const bool left = index == leaver || std::find(departedSeats_.begin(), departedSeats_.end(), index) !=
                                                 departedSeats_.end();
        if (!seat.isBot && !flow_.IsLocalHuman(seat) && !Gone(flow_.AvatarOf(seat)) && !left) {
            return true;
        }
    }
    return false;
}

bool TurnEvents::TakeDepartedSeat() {
    const auto departed = std::find(departedSeats_.begin(), departedSeats_.end(), flow_.currentPlayerIndex);
    if (departed == departedSeats_.end()) {
        return false;
    }
    departedSeats_.erase(departed);
    flow_.setPlayerDisconnected(
        flow_.currentPlayerIndex);  // gives the next seat its turn while two or more play
    flow_.CheckPlayersIfShouldFinishGame();
    return true;
}

void TurnEvents::TakeDeparturesOfLastSeat() {
    const bool departedSeatPlays = std::any_of(departedSeats_.begin(), departedSeats_.end(), [&](int seat) {
        return flow_.IsPlaying(*flow_.playerObjects[static_cast<std::size_t>(seat)]);
    });
    if (flow_.ActivePlayersInRoom != 1 || !departedSeatPlays) {
        return;
    }
    for (const int left : std::exchange(departedSeats_, {})) {
        flow_.setPlayerDisconnected(left);
    }
}

int TurnEvents::HumanSeatOf(const std::string& name) const {
    for (std::size_t i = 0; i < flow_.playerObjects.size(); ++i) {
        if (!flow_.playerObjects[i]->isBot && flow_.playerObjects[i]->id == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TurnEvents::SenderName(int actorNumber) const {
    if (realtime_ != nullptr) {
        for (const auto& member : realtime_->PlayerList()) {
            if (member.actorNumber == actorNumber) {
                return member.name;
            }
        }
    }
    return "";
}

bool TurnEvents::NamesItsSender(const std::string& named, const std::string& sender, std::string_view what) {
    if (named == sender) {
        return true;
    }
    Log::Warn("Dropped {} naming {} from {}", what, named, sender);
    return false;
}

int TurnEvents::Seats() const {
    return static_cast<int>(flow_.playerObjects.size());
}

}  // namespace tiravel
