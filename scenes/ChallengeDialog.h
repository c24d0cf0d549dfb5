#pragma once

#include <string_view>

namespace tiravel {

namespace menuui {
class Builder;
}

// The menu's challenge dialog: a friend's invitation to a private table, with its stake, to accept or
// decline. InvitationListener (on the always-active root) runs it; its show and hide animations open and
// close the window under the root.
class ChallengeDialog {
  public:
    static constexpr std::string_view kRoot = "InvitationDialog";
    // Paths under the root.
    static constexpr std::string_view kWindow = "Window";
    static constexpr std::string_view kText = "Window/Panel/Text";
    static constexpr std::string_view kStake = "Window/Panel/Stake/Value";
    static constexpr std::string_view kAccept = "Window/Panel/Accept";
    static constexpr std::string_view kDecline = "Window/Panel/Decline";
    static constexpr std::string_view kOk = "Window/Panel/Ok";

    static void Build(menuui::Builder& b);
};

}  // namespace tiravel
