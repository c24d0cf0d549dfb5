/*
 * Builds a full-screen window in code and keeps what the player picks in it: the number of seats
 * and which of them are computers. Build makes the object tree once and leaves it hidden, and Open
 * shows it. SetSeatCount and ToggleComputer change the two fields and then call Refresh, which
 * redraws the widgets from them. Widgets are found again by path, so the names given in Build must
 * match those used in Open, NameOf and Refresh. StartMatch copies the seats in play to
 * GameManager::localSeats, closes the window and hands over to BackendManager.
 */
#include "menus/PassAndPlayChooser.h"

#include <algorithm>

#include "core/GameManager.h"
#include "online/BackendManager.h"
#include "platform/ArtNames.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"
#include "platform/Widgets.h"

namespace tiravel {
namespace {

using ui::AddImage;
using ui::AddLabel;
using ui::Place;

constexpr Vec2 kScreen{1080, 1920};
constexpr Color kDim{10, 18, 34, 200};
constexpr Color kIdle = Color::White();
// The name fields, and the first seat's kind, which cannot be changed.
constexpr Color kField{236, 232, 222, 255};
constexpr Color kHint{150, 156, 168, 255};
// Four rows fall at y = -190, -20, 150 and 320, between the seat buttons at -360 and the bottom
// buttons at 520.
constexpr float kFirstRowY = -190;
constexpr float kRowSpacing = 170;

// Returns the Button so that the caller can attach its listener in the same expression. Refresh
// looks up the child called "Label" to change a caption, so that name must stay.
Button& AddButton(GameObject& parent, std::string name, std::string caption, Vec2 position, Vec2 size,
                  Color color, int fontSize) {
    GameObject& object = Place(parent.CreateChild(std::move(name)), position, size);
    AddImage(object, art::Button(), color);
    AddLabel(object, "Label", std::move(caption), fontSize, art::kPanelText, {0, -4}, size - Vec2{24, 12},
             true);
    return object.AddComponent<Button>();
}

// The place of the board a seat will sit at, so that the chooser shows the seat's colour: two seats sit
// opposite each other.
int SlotOfSeat(int seat, int seats) {
    // With two seats, seat 1 gets place 2; with three or four, a seat's place is its own index.
    return seats == 2 && seat == 1 ? 2 : seat;
}

// Object names count from one, so seat 0 is "Panel/Seat1". The count buttons are called "Seats2"
// to "Seats4", with an extra s, and so do not clash with the rows.
std::string RowPath(int seat) {
    return "Panel/Seat" + std::to_string(seat + 1);
}

}  // namespace

PassAndPlayChooser& PassAndPlayChooser::Build(GameObject& parent) {
    GameObject& window = Place(parent.CreateChild(std::string(kWindow)), {0, 0}, kScreen);
    AddImage(window, Sprite{}, kDim);  // takes the clicks meant for the screen behind
    auto& chooser = window.AddComponent<PassAndPlayChooser>();
    GameObject& panel = Place(window.CreateChild("Panel"), {0, 0}, {980, 1240});
    AddImage(panel, art::Panel(), art::kPanel);
    AddLabel(panel, "Title", "Pass and play", 56, art::kPanelText, {0, -540}, {900, 90}, true);
    AddLabel(panel, "Subtitle", "Friends take turns on this device", 36, kHint, {0, -465}, {900, 60});

    AddLabel(panel, "SeatsLabel", "Seats", 40, art::kPanelText, {-330, -360}, {220, 70});
    for (int seats = kMinSeats; seats <= kMaxSeats; ++seats) {
        // The buttons for 2, 3 and 4 seats stand at x = -110, 60 and 230.
        const float x = -110.0f + 170.0f * static_cast<float>(seats - kMinSeats);
        AddButton(panel, "Seats" + std::to_string(seats), std::to_string(seats), {x, -360}, {150, 110}, kIdle,
                  48)
            .onClick.AddListener([&chooser, seats] { chooser.SetSeatCount(seats); });
    }

    for (int seat = 0; seat < kMaxSeats; ++seat) {
        const float y = kFirstRowY + kRowSpacing * static_cast<float>(seat);
        GameObject& row = Place(panel.CreateChild("Seat" + std::to_string(seat + 1)), {0, y}, {900, 150});
        // A first sprite by seat index; Refresh replaces it once the seat count decides the place.
        AddImage(Place(row.CreateChild("Pawn"), {-390, 0}, {96, 96}), art::Pawn(seat), Color::White());
        GameObject& field = Place(row.CreateChild("Name"), {-70, 0}, {480, 110});
        AddImage(field, art::Panel(), kField);
        auto& input = field.AddComponent<InputField>();
        input.characterLimit = 16;
        auto& style = field.AddComponent<Text>();  // how the field draws what is typed
        style.fontSize = 40;
        style.color = art::kPanelText;
        // The caption is empty because Refresh writes HUMAN or COMPUTER into it. The seat is
        // captured by value, as the loop variable is gone when the click comes.
        AddButton(row, "Kind", "", {320, 0}, {250, 110}, kIdle, 34).onClick.AddListener([&chooser, seat] {
            chooser.ToggleComputer(seat);
        });
    }

    AddButton(panel, "BackButton", "BACK", {-230, 520}, {380, 130}, kIdle, 48)
        .onClick.AddListener([&chooser] { chooser.Close(); });
    AddButton(panel, "StartButton", "START", {230, 520}, {380, 130}, art::kConfirm, 48)
        .onClick.AddListener([&chooser] { chooser.StartMatch(); });
    // Refresh has not run yet, so captions, placeholders and highlights are first filled in by
    // Open.
    window.SetActive(false);
    return chooser;
}

void PassAndPlayChooser::Open(const std::string& ownName) {
    gameObject().SetActive(true);
    gameObject().SetAsLastSibling();  // over the window it was opened from
    // The device player's name is filled in just when the field is empty, so a name typed earlier
    // survives closing and opening again.
    if (GameObject* field = Part(RowPath(0) + "/Name")) {
        if (auto* input = field->GetComponent<InputField>(); input != nullptr && input->text().empty()) {
            input->SetText(ownName);
        }
    }
    Refresh();
}

void PassAndPlayChooser::Close() {
    gameObject().SetActive(false);
}

void PassAndPlayChooser::SetSeatCount(int seats) {
    // Out-of-range counts are pulled to the nearest limit: 1 becomes 2 and 7 becomes 4. The kinds
    // of seats that drop out stay in computer_ and return with them.
    seats_ = std::clamp(seats, kMinSeats, kMaxSeats);
    Refresh();
}

void PassAndPlayChooser::ToggleComputer(int seat) {
    // The same test keeps the index inside computer_.
    if (seat <= 0 || seat >= kMaxSeats) {
        return;  // the device's own player always plays
    }
    computer_[static_cast<std::size_t>(seat)] = !computer_[static_cast<std::size_t>(seat)];
    Refresh();
}

std::string PassAndPlayChooser::NameOf(int seat) const {
    if (const GameObject* field = Part(RowPath(seat) + "/Name")) {
        if (const auto* input = field->GetComponent<InputField>();
            input != nullptr && !input->text().empty()) {
            return input->text();
        }
    }
    // With nothing typed, seat 2 becomes "Computer 3" or "Player 3", the same text Refresh shows
    // as the placeholder.
    return (isComputer(seat) ? "Computer " : "Player ") + std::to_string(seat + 1);
}

void PassAndPlayChooser::StartMatch() {
    GameManager& game = GameManager::Instance();
    BackendManager* backend = game.backendManager.Get();
    // Tested before localSeats is touched, so on this way out the old seats and the open window
    // stay as they were.
    if (backend == nullptr) {
        Log::Warn("Pass-and-play asked for before the game has started");
        return;
    }
    // Emptied first, or the seats of an earlier match would stay in front of the new ones.
    game.localSeats.clear();
    // Stops at seats_, so names and kinds set in rows that are now hidden do not enter the match.
    for (int seat = 0; seat < seats_; ++seat) {
        game.localSeats.push_back({NameOf(seat), isComputer(seat)});
    }
    Log::Info("Pass and play, {} seats", seats_);
    Close();
    backend->PlayPassAndPlay();
}

void PassAndPlayChooser::Refresh() {
    for (int seats = kMinSeats; seats <= kMaxSeats; ++seats) {
        if (GameObject* button = Part("Panel/Seats" + std::to_string(seats))) {
            button->GetComponent<Image>()->color = seats == seats_ ? art::kAccent : kIdle;
        }
    }
    for (int seat = 0; seat < kMaxSeats; ++seat) {
        GameObject* row = Part(RowPath(seat));
        if (row == nullptr) {
            continue;
        }
        // Rows beyond the count are hidden rather than destroyed, so they can come back when the
        // count grows.
        row->SetActive(seat < seats_);
        if (auto* pawn = row->Find("Pawn")) {
            pawn->GetComponent<Image>()->sprite = art::Pawn(SlotOfSeat(seat, seats_));
        }
        if (auto* input = row->Find("Name")->GetComponent<InputField>()) {
            input->placeholder = (isComputer(seat) ? "Computer " : "Player ") + std::to_string(seat + 1);
        }
        GameObject* kind = row->Find("Kind");
        // Seat 0's button is switched off and tinted like a name field, matching ToggleComputer,
        // which ignores that seat.
        kind->GetComponent<Button>()->interactable = seat > 0;
        kind->GetComponent<Image>()->color = seat == 0 ? kField : kIdle;
        kind->Find("Label")->GetComponent<Text>()->text = isComputer(seat) ? "COMPUTER" : "HUMAN";
    }
}

// Paths start below the window's own object, hence the leading "Panel/".
GameObject* PassAndPlayChooser::Part(const std::string& path) const {
    return gameObject().Find(path);
}

}  // namespace tiravel
