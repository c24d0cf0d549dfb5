#pragma once

#include <string>
#include <string_view>

namespace tiravel {

class InitMenuScript;
namespace menuui {
class Builder;
}

// The menu's matchmaking screen: the local player's avatar against a place per opponent seat, each with
// its searching indicator until a player takes it, the private table's code with its share button, the
// owner's start and invite buttons, and cancel. ControlAvatars (on the always-active root) runs it; the
// view arranges the places for two or four seats and tells the player what is happening.
class MatchmakingScreen {
  public:
    static constexpr std::string_view kRoot = "MatchPlayers";
    // Paths under the root.
    static constexpr std::string_view kScreen = "Screen";
    static constexpr std::string_view kTitle = "Screen/Title";
    static constexpr std::string_view kStatus = "Screen/Status";
    static constexpr std::string_view kTable = "Screen/Table";
    static constexpr std::string_view kLocalPlace = "Screen/Places/Me";
    static constexpr std::string_view kPlaces = "Screen/Places";
    static constexpr std::string_view kRoomCode = "Screen/RoomCode";
    static constexpr std::string_view kRoomCodeText = "Screen/RoomCode/Code";
    static constexpr std::string_view kShareButton = "Screen/RoomCode/Share";
    static constexpr std::string_view kStartButton = "Screen/Start";
    static constexpr std::string_view kCancelButton = "Screen/Cancel";
    static constexpr std::string_view kLeaveButton = "Screen/Leave";
    static constexpr std::string_view kLongWait = "Screen/LongWait";
    static constexpr std::string_view kJoinFailed = "Screen/JoinFailed";
    static constexpr std::string_view kJoinFailedOk = "Screen/JoinFailed/Panel/Ok";

    // The path of opponent seat `seat`'s place, and of its parts under it.
    static std::string Place(int seat);
    static constexpr std::string_view kSearching = "Searching";
    static constexpr std::string_view kAvatar = "Avatar";
    static constexpr std::string_view kName = "Name";
    static constexpr std::string_view kInvite = "Invite";

    // Builds the screen under the menu's canvas and registers it with the menu.
    static void Build(menuui::Builder& b, InitMenuScript& menu);
};

}  // namespace tiravel
