#pragma once

#include <string>
#include <string_view>

#include "platform/Math.h"
#include "platform/Sprite.h"

namespace tiravel::art {

// The names of the pictures the game draws itself, and the colours they share with the screens. A scene
// refers to a picture by one of these names; the window's renderer paints it.

inline constexpr int kSlotCount = 4;
inline constexpr int kAvatarCount = 12;
inline constexpr int kEmojiPacks = 6;
inline constexpr int kEmojiPerPack = 12;
inline constexpr int kEmojiCount = kEmojiPacks * kEmojiPerPack;
inline constexpr int kPlaceCount = 4;
inline constexpr int kMinWheelSectors = 2;
inline constexpr int kMaxWheelSectors = 24;

inline Sprite Named(std::string name) {
    return Sprite{std::move(name), nullptr};
}

// The board: yards, track, star squares and home columns in the four slot colours.
inline Sprite Board() {
    return Named("board");
}
// A pawn of a slot's colour, and the picture of two pawns of that slot moving as a pair.
inline Sprite Pawn(int slot) {
    return Named("pawn_" + std::to_string(slot));
}
inline Sprite PawnPair(int slot) {
    return Named("pawn_pair_" + std::to_string(slot));
}
// The glowing ring around a pawn that may be chosen.
inline Sprite PawnHighlight() {
    return Named("pawn_highlight");
}
// Dice faces 1..6, the blurred face shown while the dice rolls, and the grey shadow of a dice at rest.
inline Sprite DiceFace(int value) {
    return Named("dice_" + std::to_string(value));
}
inline Sprite DiceRolling() {
    return Named("dice_rolling");
}
inline Sprite DiceShadow() {
    return Named("dice_shadow");
}
// The arrow pointing at the dice the player may roll (also under the name "dice_arrow"), and the plate
// under each seat's dice.
inline Sprite Arrow() {
    return Named("arrow");
}
inline Sprite DiceFrame() {
    return Named("dice_frame");
}
// The super dice: its button, the window of values, and the lock over the values when none is owned.
inline Sprite SuperDice() {
    return Named("super_dice");
}
inline Sprite SuperDiceWindow() {
    return Named("super_dice_window");
}
inline Sprite SuperDiceLock() {
    return Named("super_dice_lock");
}
// The cover over a home column while its place must still capture before entering home.
inline Sprite HomeLock() {
    return Named("home_lock");
}
// A square's own marker (the board shows the squares; the marker is hidden in play).
inline Sprite Square() {
    return Named("square");
}
// The clock ring of a seat (drawn with a radial fill).
inline Sprite ClockRing() {
    return Named("clock_ring");
}
// Built-in avatar pictures 0..kAvatarCount-1.
inline Sprite Avatar(int index) {
    return Named("avatar_" + std::to_string(index));
}
// Emoji pictures, pack after pack: index = pack * kEmojiPerPack + entry.
inline Sprite Emoji(int index) {
    return Named("emoji_" + std::to_string(index));
}
// Place badges 1..kPlaceCount, the crown of the first place, the home lock, the left-room cross.
inline Sprite PlaceBadge(int place) {
    return Named("place_" + std::to_string(place));
}
inline Sprite Crown() {
    return Named("crown");
}
inline Sprite Lock() {
    return Named("lock");
}
inline Sprite LeftRoom() {
    return Named("left_room");
}
inline Sprite Coin() {
    return Named("coin");
}
inline Sprite Star() {
    return Named("star");
}
// The fortune wheel of so many sectors (kMinWheelSectors..kMaxWheelSectors): sector k sits so that
// turning the wheel clockwise by (360 / sectors) * (k + 1) degrees brings it under the pointer at the top.
inline Sprite Wheel(int sectors) {
    return Named("wheel_" + std::to_string(sectors));
}
inline Sprite WheelPointer() {
    return Named("wheel_pointer");
}
// Rounded shapes that stretch to any size without distorting their corners.
inline Sprite Panel() {
    return Named("panel");
}
inline Sprite Button() {
    return Named("button");
}
inline Sprite Bubble() {
    return Named("bubble");
}
inline Sprite Circle() {
    return Named("circle");
}
// White pictograms of the menu, tinted by their image: "gear", "friends", "wheel", "shop", "robot",
// "globe", "key", "pencil", "video", "pawns".
inline Sprite Icon(std::string_view name) {
    return Named("icon_" + std::string(name));
}

// The seats' hues.
inline constexpr Color kBlue{46, 134, 222, 255};
inline constexpr Color kRed{231, 76, 60, 255};
inline constexpr Color kGreen{39, 174, 96, 255};
inline constexpr Color kYellow{241, 196, 15, 255};

// Slot colours: slot 0 is always the local player's place.
inline constexpr Color SlotColor(int slot) {
    constexpr Color colors[kSlotCount] = {kBlue, kRed, kGreen, kYellow};
    return colors[((slot % kSlotCount) + kSlotCount) % kSlotCount];
}

// The shared look of screens and dialogs.
inline constexpr Color kBackground{24, 42, 74, 255};
inline constexpr Color kPanel{250, 247, 240, 255};
inline constexpr Color kPanelText{44, 52, 66, 255};
inline constexpr Color kAccent{255, 159, 28, 255};
inline constexpr Color kConfirm{46, 204, 113, 255};
inline constexpr Color kLightText = Color::White();
// The shade over what a dialog covers, quieter text on the background and on panels, the warning red, the
// grey of a field or of a choice not taken, and the purple of invitations.
inline constexpr Color kShade{8, 14, 28, 170};
inline constexpr Color kSubtle{190, 205, 230, 255};
inline constexpr Color kMuted{110, 116, 128, 255};
inline constexpr Color kWarning{214, 69, 65, 255};
inline constexpr Color kGrey{215, 219, 226, 255};
inline constexpr Color kPurple{142, 68, 173, 255};
// The social network's own blue: its sign-in button and its page.
inline constexpr Color kSocialBlue{66, 103, 178, 255};

}  // namespace tiravel::art

namespace tiravel::sound {

// The names of the sounds the game makes itself (AudioSource::clip, PlayOneShot).
inline constexpr const char* kDice = "dice";
inline constexpr const char* kStep = "step";
inline constexpr const char* kCapture = "capture";
inline constexpr const char* kHome = "home";
inline constexpr const char* kMyTurn = "myturn";
inline constexpr const char* kOpponentTurn = "opponent_turn";
inline constexpr const char* kWarning = "warning";
inline constexpr const char* kJoin = "join";
inline constexpr const char* kLeave = "leave";
inline constexpr const char* kWin = "win";
inline constexpr const char* kClick = "click";

}  // namespace tiravel::sound
