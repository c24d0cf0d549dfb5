#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"

namespace tiravel {

// The seat chooser of pass-and-play: two to four seats, each a human or a computer with a name; the first
// seat is always a human, the device's own player. It builds its own window under any parent, hidden
// until `Open`, so whichever menu offers pass-and-play can open it; START plays the match in the chosen
// mode (GameManager::mode) through BackendManager::PlayPassAndPlay.
class PassAndPlayChooser : public Behaviour {
  public:
    static constexpr int kMinSeats = 2;
    static constexpr int kMaxSeats = 4;
    static constexpr std::string_view kWindow = "PassAndPlayChooser";

    // Builds the window under `parent` and returns its chooser.
    static PassAndPlayChooser& Build(GameObject& parent);

    // Shows the window with the first seat named after the device's player.
    void Open(const std::string& ownName);
    void Close();
    void SetSeatCount(int seats);
    // Seat 0 always stays human.
    void ToggleComputer(int seat);
    void StartMatch();

    int seatCount() const { return seats_; }
    bool isComputer(int seat) const { return computer_[static_cast<std::size_t>(seat)]; }
    // The name a seat plays under: the typed one, or "Player N" / "Computer N" when none was typed.
    std::string NameOf(int seat) const;

  private:
    void Refresh();
    GameObject* Part(const std::string& path) const;

    int seats_ = kMinSeats;
    std::array<bool, kMaxSeats> computer_{false, true, true, true};
};

}  // namespace tiravel
