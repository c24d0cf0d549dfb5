/*
 * Builds the matchmaking screen as a tree of objects and keeps it current while it is shown. Build
 * puts ControlAvatars and SetMyData on the root and MatchmakingView on the screen below it; the
 * helpers then create the parts and hand each to the component that works with it. Clicks go
 * straight to ControlAvatars or the menu. Apart from ShowCopied, the view is told nothing: each
 * Update reads GameManager and the OppoAvatar objects and derives texts, visibility and layout
 * from them. A part that is not handed over therefore stays on the screen as it was built.
 */
#include "scenes/MatchmakingScreen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "menus/InitMenuScript.h"
#include "menus/Language.h"
#include "menus/MenuEffects.h"
#include "menus/MenuWindow.h"
#include "online/ControlAvatars.h"
#include "platform/Animations.h"
#include "platform/Animator.h"
#include "platform/ArtNames.h"
#include "platform/AudioSource.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/PlayOnEnable.h"
#include "platform/UiHelpers.h"
#include "scenes/MenuBuilder.h"
#include "scenes/Palette.h"

namespace tiravel {
namespace {

using art::kGrey;
using art::kShade;
using art::kSubtle;
using art::kWarning;
using menuui::AddPicture;
using menuui::Builder;
using palette::kGold;
using palette::kNavy;
using ui::AddImage;
using ui::AddLabel;
using ui::Place;

constexpr Color kScreenColor{16, 30, 56, 255};
constexpr Color kTableColor{26, 46, 82, 255};
constexpr Color kInner{12, 22, 42, 255};
// Side of a place before its Spot scales it: 300 becomes 330 at 1.1 and 240 at 0.8. Plate, picture
// and ring are children of the place, so they scale with it.
constexpr float kPlaceSide = 300;
constexpr int kSeats = static_cast<int>(ControlAvatars::kSeats);
// Counted from the view's OnEnable and cancelled by its OnDisable, so reopening the screen starts
// the wait again.
constexpr double kLongWaitSeconds = 25;
constexpr double kCopiedSeconds = 2.5;
constexpr double kShuffleSeconds = 0.14;
constexpr const char* kPopClip = "pop";
// The screen's buttons stand in one row above the strip at the bottom where a banner advert may show.
constexpr float kButtonRow = 737;
constexpr Vec2 kButtonSize{420, 130};
constexpr int kButtonText = 52;

// Where the places stand: the local player against one opponent side by side, or above a row of three.
struct Spot {
    // Measured from the centre of the Places object with y growing downwards: -430 is high on the
    // screen, 80 just below the middle.
    Vec2 position;
    float scale;
};
constexpr Spot kTwoSeatsMe{{-255, -230}, 1.1f};
constexpr Spot kTwoSeatsOpponent{{255, -230}, 1.1f};
constexpr Vec2 kTwoSeatsVersus{0, -230};
constexpr Spot kFourSeatsMe{{0, -430}, 0.9f};
// One Spot per opponent seat. A search ring reaches 150 + 26 + 13 = 189 from its place's centre,
// or about 151 at scale 0.8, so rings 330 apart keep some 28 units between them. Larger scales or
// closer spots use that up.
constexpr std::array<Spot, kSeats> kFourSeatsOpponents{
    {{{-330, 80}, 0.8f}, {{0, 80}, 0.8f}, {{330, 80}, 0.8f}}};
constexpr Vec2 kFourSeatsVersus{0, -150};
// What the winner of a full public table takes: two stakes at two seats, three at four.
constexpr int kFirstPrizeStakesTwoSeats = 2;
constexpr int kFirstPrizeStakesFourSeats = 3;

// Does nothing for an empty handle, and writes only when the text differs, because the view calls
// this for its labels on each Update whether or not anything changed.
void SetText(const Handle<Text>& label, const std::string& text) {
    if (Text* target = label.Get(); target != nullptr && target->text != text) {
        target->text = text;
    }
}

// True at a private table that was not entered by its code. The start button, the hints, the
// free-seat wording and the position of the leave button follow from this.
bool OwnerView() {
    const GameManager& game = GameManager::Instance();
    return game.type == MyGameType::Private && !game.JoinedByID;
}

// Looks the stake up in bidValues and returns the string at the same index of bidValuesStrings, so
// the two lists must stay parallel. A stake that is not listed is shown as plain digits.
std::string StakeText(int stake) {
    for (std::size_t i = 0; i < StaticStrings::bidValues.size(); ++i) {
        if (StaticStrings::bidValues[i] == stake) {
            return StaticStrings::bidValuesStrings[i];
        }
    }
    return std::to_string(stake);
}

// Returns a language key, not a text to show. Classic shares the final return with values outside
// the enum; without a default label, compilers can warn when a new mode is not handled.
std::string_view ModeKey(MyGameMode mode) {
    switch (mode) {
        case MyGameMode::Master:
            return "modeMaster";
        case MyGameMode::Quick:
            return "modeQuick";
        case MyGameMode::Classic:
            break;
    }
    return "modeClassic";
}

// While a seat waits, its place flips through the built-in avatars, as if picking an opponent.
class AvatarShuffle : public Behaviour {
  protected:
    // Cancels before starting, since Next schedules itself again: a second chain left from an
    // earlier enable would make the pictures flip faster.
    void OnEnable() override {
        CancelInvoke();
        Next();
    }

  private:
    void Next() {
        if (auto* image = gameObject().GetComponent<Image>()) {
            // The extra 1 moves on even when the draw is 0: from picture 3, a draw of 0 gives 4.
            // The remainder wraps past the last avatar to the first.
            shown_ = (shown_ + 1 + static_cast<int>(engine().random().Range(0, art::kAvatarCount - 1))) %
                     art::kAvatarCount;
            image->sprite = art::Avatar(shown_);
        }
        // Scheduled outside the image check, so the chain goes on even when no Image was found
        // this time.
        Invoke("Next", kShuffleSeconds, [this] { Next(); });
    }

    int shown_ = 0;
};

// What the screen says and where its places stand, from the seats the matchmaking fills and frees.
class MatchmakingView : public Behaviour {
  public:
    // The Build helpers below fill these handles. Each is checked before use, so an Update that
    // finds one empty skips that part. The names and places arrays are indexed by opponent seat,
    // with 0 the first opponent and not the local player.
    Handle<ControlAvatars> controlAvatars;
    Handle<Text> title;
    Handle<Text> status;
    Handle<Text> tableMode;
    Handle<Text> tableStake;
    Handle<Text> localName;
    Handle<GameObject> localPlace;
    Handle<GameObject> versus;
    std::array<Handle<GameObject>, kSeats> places;
    std::array<Handle<Text>, kSeats> names;
    Handle<GameObject> startButton;
    // Holds the "Leave" button, which the private table uses; the public table's "Cancel" button
    // is known to ControlAvatars, SetMyData and the menu instead.
    Handle<GameObject> cancelButton;
    Handle<GameObject> copied;
    Handle<GameObject> prize;
    Handle<Text> prizeAmount;

    // Called by the share button. The note hides itself after kCopiedSeconds unless the screen is
    // disabled first, which is why OnEnable hides it as well.
    void ShowCopied() {
        ui::Show(copied, true);
        Invoke("HideCopied", kCopiedSeconds, [this] { ui::Show(copied, false); });
    }

  protected:
    void OnEnable() override {
        // No layout has 0 opponents, so this makes the Update call below lay the places out afresh
        // each time the screen opens.
        laidOutFor_ = 0;
        ui::Show(copied, false);
        Invoke("LongWait", kLongWaitSeconds, [this] {
            if (ControlAvatars* screen = controlAvatars.Get()) {
                screen->showLongTimeMessage();
            }
        });
        Update();
    }

    // Drops both pending timers, the long-wait message and the hiding of the copied note, so
    // neither fires for a screen that has been closed.
    void OnDisable() override { CancelInvoke(); }

    // Recomputes everything shown from the current game state, so there is no event to miss when a
    // player joins or leaves. Texts go through Language::Tr each time, so they also follow a
    // change of language without being registered.
    void Update() override {
        const GameManager& game = GameManager::Instance();
        // The local player is not counted: 2 required players give 1 opponent, 4 give 3. The clamp
        // keeps the seat index inside the arrays and gives a still unset count of 0 the two-seat
        // layout.
        const int opponents = std::clamp(game.requiredPlayers - 1, 1, kSeats);
        if (opponents != laidOutFor_) {
            LayOut(opponents);
        }
        const bool owner = OwnerView();
        for (int seat = 0; seat < kSeats; ++seat) {
            ShowSeat(seat, seat < opponents, owner);
        }
        // The second condition keeps a table whose required count is still 0 or 1 from being
        // announced as ready.
        const bool full = game.currentPlayersCount >= game.requiredPlayers && game.requiredPlayers > 1;
        const bool privateTable = game.type == MyGameType::Private;
        // The order of the tests matters: a full table says it is ready whether private or public,
        // and only then does the kind of table decide.
        SetText(title, Language::Tr(full           ? "matchReady"
                                    : privateTable ? "matchPrivateTitle"
                                                   : "matchSearching"));
        SetText(status, Language::Tr(full           ? "matchStarting"
                                     : owner        ? "matchOwnerHint"
                                     : privateTable ? "matchJoinerHint"
                                                    : "matchSearchingHint") +
                            (full ? "" : WaitingDots()));
        SetText(tableMode, Language::Tr(ModeKey(game.mode)) + "  \xC2\xB7  " +
                               Language::Tr(opponents == 1 ? "twoPlayers" : "fourPlayers"));
        SetText(tableStake, StakeText(game.payoutCoins));
        ui::Show(prize, !privateTable);
        // With a stake of 100 this reads 200 against one opponent and 300 otherwise. It is also
        // computed for a private table, where the prize panel is hidden.
        SetText(prizeAmount,
                std::to_string(game.payoutCoins *
                               (opponents == 1 ? kFirstPrizeStakesTwoSeats : kFirstPrizeStakesFourSeats)));
        SetText(localName, game.nameMy);
        ui::Show(startButton, owner);
        // The owner has Start at x 230, so leave moves to -230; with both 420 wide, 40 units stay
        // between them. A player who joined sees no Start and gets leave in the centre.
        if (GameObject* cancel = cancelButton.Get()) {
            cancel->transform().anchoredPosition.x = owner ? -230.0f : 0.0f;
        }
    }

  private:
    // Grows from no dots to three, one more each half second, then starts over: at 1.6 seconds,
    // 3.2 is cut to 3 dots. The remainder is below 4, so the count stays within 0 to 3.
    std::string WaitingDots() const {
        const int dots = static_cast<int>(std::fmod(engine().time() * 2.0, 4.0));
        return std::string(static_cast<std::size_t>(dots), '.');
    }

    // Hides places beyond the table's size and names the rest.
    void ShowSeat(int seat, bool used, bool owner) {
        GameObject* place = places[static_cast<std::size_t>(seat)].Get();
        if (place == nullptr) {
            return;
        }
        place->SetActive(used);
        const ControlAvatars* screen = controlAvatars.Get();
        // An opponent's avatar object doubles as the mark that the seat is taken: the view keeps
        // no state of its own and trusts whether that object is active. The handle is tested
        // before it is followed.
        const bool taken = screen != nullptr && screen->OppoAvatar[static_cast<std::size_t>(seat)] &&
                           screen->OppoAvatar[static_cast<std::size_t>(seat)]->activeSelf();
        const std::string& name = GameManager::Instance().opponentsNames[static_cast<std::size_t>(seat)];
        SetText(names[static_cast<std::size_t>(seat)],
                taken ? name : Language::Tr(owner ? "matchSeatFree" : "matchSeatSearching"));
    }

    // Runs only when the number of opponents changes. One opponent gets the side-by-side layout;
    // any other count uses the row of three, where ShowSeat hides the unused places.
    void LayOut(int opponents) {
        laidOutFor_ = opponents;
        const bool two = opponents == 1;
        Put(localPlace, two ? kTwoSeatsMe : kFourSeatsMe);
        if (GameObject* badge = versus.Get()) {
            badge->transform().anchoredPosition = two ? kTwoSeatsVersus : kFourSeatsVersus;
        }
        for (int seat = 0; seat < kSeats; ++seat) {
            Put(places[static_cast<std::size_t>(seat)],
                two ? kTwoSeatsOpponent : kFourSeatsOpponents[static_cast<std::size_t>(seat)]);
        }
    }

    static void Put(const Handle<GameObject>& object, Spot spot) {
        if (GameObject* target = object.Get()) {
            target->transform().anchoredPosition = spot.position;
            target->transform().localScale = {spot.scale, spot.scale};
        }
    }

    // Number of opponents the places were last arranged for; 0 means not arranged since the screen
    // opened.
    int laidOutFor_ = 0;
};

// A ring of dots turning around a waiting place.
GameObject& SearchRing(GameObject& parent, float radius) {
    GameObject& ring = Place(parent.CreateChild("Ring"), {0, 0}, {radius * 2, radius * 2});
    constexpr int kDots = 12;
    for (int i = 0; i < kDots; ++i) {
        // Subtracting a quarter turn puts dot 0 at the top, as y grows downwards; dot 3 of the 12
        // then has angle 0 and sits at the right.
        const float angle = static_cast<float>(i) * 6.2831853f / kDots - 1.5707963f;
        AddPicture(ring, "Dot", art::Circle(), art::kAccent, Vec2{std::cos(angle), std::sin(angle)} * radius,
                   {26, 26});
    }
    ring.AddComponent<Spinner>();
    return ring;
}

// The frame every place shares: a ring in its colour around a dark disc.
GameObject& PlaceFrame(GameObject& parent, std::string name, Color ring) {
    GameObject& place = Place(parent.CreateChild(std::move(name)), {0, 0}, {kPlaceSide, kPlaceSide});
    AddPicture(place, "Frame", art::Circle(), ring, {0, 0}, {kPlaceSide, kPlaceSide});
    // 22 smaller than the frame, which leaves a coloured rim 11 wide all round.
    AddPicture(place, "Disc", art::Circle(), kInner, {0, 0}, {kPlaceSide - 22, kPlaceSide - 22});
    return place;
}

// Slot colour 0 belongs to the local player, and opponents take seat + 1. The picture is handed to
// SetMyData and the name label to the view, which fills it from nameMy.
void BuildLocalPlace(GameObject& places, SetMyData& me, MatchmakingView& view) {
    GameObject& place = PlaceFrame(places, "Me", art::SlotColor(0));
    me.avatar = AddPicture(place, "Picture", art::Avatar(0), Color::White(), {0, 0},
                           {kPlaceSide - 40, kPlaceSide - 40})
                    .GetComponent<Image>();
    GameObject& plate = AddPicture(place, "Plate", art::Button(), art::SlotColor(0), {0, 190}, {320, 76});
    view.localName = &Builder::Plain(plate, "Name", "", 40, art::kLightText, {0, -3}, {300, 64}, true);
    view.localPlace = &place;
}

// Each place holds two siblings of equal size, the searching indicator and the avatar. Both go to
// ControlAvatars under the same slot, while the view receives only the name and the place itself.
// A new part must use that same slot index everywhere.
void BuildOpponentPlace(Builder& b, GameObject& places, int seat, ControlAvatars& screen,
                        MatchmakingView& view, InitMenuScript& menu) {
    const auto slot = static_cast<std::size_t>(seat);
    GameObject& place = PlaceFrame(places, "Seat" + std::to_string(seat), art::SlotColor(seat + 1));
    GameObject& searching = Place(place.CreateChild(std::string(MatchmakingScreen::kSearching)), {0, 0},
                                  {kPlaceSide, kPlaceSide});
    AddPicture(searching, "Shuffle", art::Avatar(seat + 1), Color{255, 255, 255, 110}, {0, 0},
               {kPlaceSide - 60, kPlaceSide - 60})
        .AddComponent<AvatarShuffle>();
    SearchRing(searching, kPlaceSide / 2 + 26);
    screen.OppoProgressBar[slot] = &searching;

    GameObject& avatar =
        Place(place.CreateChild(std::string(MatchmakingScreen::kAvatar)), {0, 0}, {kPlaceSide, kPlaceSide});
    screen.OppoAvatarImage[slot] = AddPicture(avatar, "Picture", art::Avatar(0), Color::White(), {0, 0},
                                              {kPlaceSide - 40, kPlaceSide - 40})
                                       .GetComponent<Image>();
    // The clip name given to the Animator and to PlayOnEnable must be the same, so that activating
    // the avatar can play it.
    auto& pop = avatar.AddComponent<Animator>();
    pop.AddClip(kPopClip, animations::ShowScreen());
    avatar.AddComponent<PlayOnEnable>(kPopClip);
    avatar.SetActive(false);
    screen.OppoAvatar[slot] = &avatar;

    GameObject& plate =
        AddPicture(place, "Plate", art::Button(), art::SlotColor(seat + 1), {0, 190}, {320, 76});
    view.names[slot] = &Builder::Plain(plate, std::string(MatchmakingScreen::kName), "", 38, art::kLightText,
                                       {0, -3}, {300, 64}, true);
    Button& invite = b.TextButton(place, std::string(MatchmakingScreen::kInvite), "invite", {0, 290},
                                  {250, 90}, art::kAccent, kButtonText);
    invite.onClick.AddListener([&menu] { menu.showFacebookFriends(); });
    // Starts hidden; ControlAvatars receives the button object. The click handler keeps a
    // reference to the menu, which must outlive this button.
    invite.gameObject().SetActive(false);
    screen.InviteToJoinButtons[slot] = &invite.gameObject();
    view.places[slot] = &place;
}

// Title, status, mode and stake are created empty, as the view's Update writes them. The bar and
// the pictures take no clicks.
void BuildHeader(GameObject& screen, MatchmakingView& view) {
    AddPicture(screen, "Felt", art::Circle(), kTableColor, {0, -180}, {1000, 1000});
    view.title = &Builder::Plain(screen, "Title", "", 72, art::kLightText, {0, -810}, {1000, 100}, true);
    view.status = &Builder::Plain(screen, "Status", "", 38, kSubtle, {0, -725}, {1000, 60});
    GameObject& table = Place(screen.CreateChild("Table"), {0, -615}, {820, 110});
    AddImage(table, art::Button(), kNavy).raycastTarget = false;
    Text& mode = Builder::Plain(table, "Mode", "", 40, art::kLightText, {-120, -3}, {520, 70}, true);
    mode.alignment = TextAlignment::Left;
    view.tableMode = &mode;
    AddPicture(table, "Coin", art::Coin(), Color::White(), {200, 0}, {72, 72});
    Text& stake = Builder::Plain(table, "Stake", "", 46, kGold, {320, -3}, {170, 70}, true);
    stake.alignment = TextAlignment::Left;
    view.tableStake = &stake;
}

// Creates a place for all kSeats opponents whatever the table size, since the size is known only
// when a game is chosen; the view hides the surplus later. The badge's position here is a starting
// value that LayOut replaces.
void BuildPlaces(Builder& b, GameObject& screen, ControlAvatars& control, SetMyData& me,
                 MatchmakingView& view, InitMenuScript& menu) {
    GameObject& places = Place(screen.CreateChild("Places"), {0, 0}, kReferenceLayout);
    BuildLocalPlace(places, me, view);
    for (int seat = 0; seat < kSeats; ++seat) {
        BuildOpponentPlace(b, places, seat, control, view, menu);
    }
    GameObject& versus =
        AddPicture(places, "Versus", art::Circle(), art::kAccent, kTwoSeatsVersus, {130, 130});
    AddLabel(versus, "Text", "VS", 54, art::kLightText, {0, -3}, {120, 90}, true);
    view.versus = &versus;
}

// A public table's prize, where a private table shows its code.
void BuildPrize(Builder& b, GameObject& screen, MatchmakingView& view) {
    GameObject& prize = Place(screen.CreateChild("Prize"), {0, 470}, {700, 170});
    AddImage(prize, art::Button(), kNavy).raycastTarget = false;
    b.Label(prize, "Caption", "matchPrize", 44, kSubtle, {-200, -3}, {240, 70}, true);
    AddPicture(prize, "Coin", art::Coin(), Color::White(), {-40, 0}, {100, 100});
    Text& amount = Builder::Plain(prize, "Amount", "", 72, kGold, {150, -4}, {260, 110}, true);
    amount.alignment = TextAlignment::Left;
    view.prizeAmount = &amount;
    view.prize = &prize;
}

// Sits at the same spot as the prize and starts hidden. The code label shows kFetchingCode until
// ControlAvatars, which holds the handle, writes something else.
void BuildRoomCode(Builder& b, GameObject& screen, ControlAvatars& control, MatchmakingView& view) {
    GameObject& panel = Place(screen.CreateChild("RoomCode"), {0, 470}, {880, 230});
    AddImage(panel, art::Panel(), art::kPanel);
    b.Label(panel, "Caption", "matchRoomCode", 36, art::kMuted, {-140, -70}, {520, 50}, true).alignment =
        TextAlignment::Left;
    Text& code = AddLabel(panel, "Code", ControlAvatars::kFetchingCode, 84, art::kPanelText, {-140, 20},
                          {520, 110}, true);
    code.alignment = TextAlignment::Left;
    control.RoomIDText = &code;
    Button& share =
        b.TextButton(panel, "Share", "matchShare", {285, 0}, {250, 130}, palette::kBlue, kButtonText);
    // Shares first, then shows the note; the note does not depend on any result from ShareCode.
    share.onClick.AddListener([&control, &view] {
        control.ShareCode();
        view.ShowCopied();
    });
    // At y 145 the label lies below the panel's lower edge at 115, but as a child of the panel it
    // still disappears with it.
    GameObject& copied =
        b.Label(panel, "Copied", "matchCopied", 32, palette::kGreen, {0, 145}, {860, 46}, true).gameObject();
    copied.SetActive(false);
    view.copied = &copied;
    panel.SetActive(false);
    control.RoomIDObject = &panel;
}

// Creates two buttons labelled "cancel": Leave for private tables and Cancel for public ones. They
// call different methods, and the window's onBack in Build makes the same choice, so the two must
// be changed together.
void BuildButtons(Builder& b, GameObject& screen, ControlAvatars& control, SetMyData& me,
                  MatchmakingView& view, InitMenuScript& menu) {
    Button& start = b.TextButton(screen, "Start", "matchStart", {230, kButtonRow}, kButtonSize, art::kConfirm,
                                 kButtonText);
    // Two owners control this button: the view decides whether it is visible, and ControlAvatars
    // holds the Button itself, whose interactable flag starts false.
    start.interactable = false;
    start.onClick.AddListener([&control] { control.StartGamePrivate(); });
    control.startButtonPrivate = &start;
    view.startButton = &start.gameObject();
    // A private table's cancel leaves the room at once; a public table's waits to see whether anybody came.
    Button& leave = b.TextButton(screen, "Leave", "cancel", {-230, kButtonRow}, kButtonSize, kGrey,
                                 kButtonText, art::kPanelText);
    leave.onClick.AddListener([&control] { control.CancelWaitingForPlayer(); });
    leave.gameObject().SetActive(false);
    control.CancelButton = &leave.gameObject();
    view.cancelButton = &leave.gameObject();
    Button& cancel = b.TextButton(screen, "Cancel", "cancel", {0, kButtonRow}, kButtonSize, kGrey,
                                  kButtonText, art::kPanelText);
    cancel.onClick.AddListener([&control] { control.cancelMatching(); });
    control.cancelGameButton = &cancel.gameObject();
    me.backButton = &cancel.gameObject();
    menu.backButtonMatchPlayers = &cancel.gameObject();

    GameObject& longWait = Place(screen.CreateChild("LongWait"), {0, 628}, {900, 80});
    AddImage(longWait, art::Bubble(), art::kPanel.WithAlpha(240)).raycastTarget = false;
    b.Label(longWait, "Text", "matchLongWait", 34, art::kPanelText, {0, -3}, {860, 70}, true);
    longWait.SetActive(false);
    control.longTimeMessage = &longWait;
    // Between the room code and the buttons; room for a long name on a second line.
    GameObject& news = Place(screen.CreateChild("News"), {0, 630}, {900, 100});
    AddImage(news, art::Bubble(), art::kPanel.WithAlpha(240)).raycastTarget = false;
    control.newsText = &Builder::Plain(news, "Text", "", 28, art::kPanelText, {0, -2}, {870, 94}, true);
    news.SetActive(false);
    control.newsMessage = &news;
}

// Put together by hand instead of with Builder::Window, so it has no MenuWindow and no close
// button of its own: Ok is the only button in it, and leads out through the same call as Leave.
void BuildJoinFailed(Builder& b, GameObject& screen, ControlAvatars& control) {
    GameObject& window = Place(screen.CreateChild("JoinFailed"), {0, 0}, kReferenceLayout);
    AddImage(window, Sprite{}, kShade);
    GameObject& panel = Place(window.CreateChild("Panel"), {0, 0}, {900, 700});
    AddImage(panel, art::Panel(), art::kPanel);
    b.Label(panel, "Title", "matchFailedTitle", 58, art::kPanelText, {0, -240}, {780, 90}, true);
    AddPicture(panel, "Icon", art::LeftRoom(), kWarning, {0, -110}, {120, 120});
    Text& message = b.Label(panel, "Text", "matchFailedText", 40, art::kPanelText, {0, 40}, {800, 170});
    control.FailedToJoinRoomText = &message;
    b.TextButton(panel, "Ok", "ok", {0, 240}, {420, 150}, art::kConfirm, kButtonText)
        .onClick.AddListener([&control] { control.CancelWaitingForPlayer(); });
    window.SetActive(false);
    control.FailedToJoinRoomWindow = &window;
}

AudioSource& Sound(GameObject& root, std::string name, const char* clip) {
    auto& source = root.CreateChild(std::move(name)).AddComponent<AudioSource>();
    source.clip = clip;
    return source;
}

}  // namespace

// Place(2) gives "Screen/Places/Seat2". The "Seat" prefix must match the name BuildOpponentPlace
// gives the object.
std::string MatchmakingScreen::Place(int seat) {
    return std::string(kPlaces) + "/Seat" + std::to_string(seat);
}

void MatchmakingScreen::Build(Builder& b, InitMenuScript& menu) {
    GameObject& canvas = b.canvas();
    // The root stays active so that the matchmaking reaches ControlAvatars before the screen is first shown.
    GameObject& root = ui::Place(canvas.CreateChild(std::string(kRoot)), {0, 0}, kReferenceLayout);
    auto& control = root.AddComponent<ControlAvatars>();
    auto& me = root.AddComponent<SetMyData>();
    // SetMyData and the view both reach the matchmaking through this one ControlAvatars, so it has
    // to exist before the helpers run.
    me.controlAvatars = &control;
    control.playerJoin = &Sound(root, "JoinSound", sound::kJoin);
    control.playerLeft = &Sound(root, "LeaveSound", sound::kLeave);

    // The ui:: prefix is needed: inside this class the plain name Place means the member that
    // returns a path.
    GameObject& screen = ui::Place(root.CreateChild(std::string(kScreen)), {0, 0}, kReferenceLayout);
    AddImage(screen, Sprite{}, kScreenColor);
    auto& window = screen.AddComponent<MenuWindow>();
    // Back does what the visible cancel button does, with the table type read at the moment of the
    // press and not when the screen is built.
    window.onBack = [&control] {
        if (GameManager::Instance().type == MyGameType::Private) {
            control.CancelWaitingForPlayer();
        } else {
            control.cancelMatching();
        }
    };
    auto& view = screen.AddComponent<MatchmakingView>();
    view.controlAvatars = &control;
    control.matchPlayersCanvas = &screen;

    BuildHeader(screen, view);
    BuildPlaces(b, screen, control, me, view, menu);
    BuildPrize(b, screen, view);
    BuildRoomCode(b, screen, control, view);
    BuildButtons(b, screen, control, me, view, menu);
    BuildJoinFailed(b, screen, control);
    // Hidden only after everything is wired; the root above it is left active.
    screen.SetActive(false);

    // The menu gets both objects: the active root and the screen that is shown and hidden.
    menu.matchPlayer = &root;
    menu.MatchPlayersCanvas = &screen;
}

}  // namespace tiravel
