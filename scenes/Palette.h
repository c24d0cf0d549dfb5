#pragma once

#include "platform/ArtNames.h"
#include "platform/Math.h"

namespace tiravel::palette {

// The menus' own colours, beside the shared look of every screen and dialog (art::kPanel, art::kAccent...).

// The menu's tiles and buttons take the seats' hues.
using art::kBlue;
using art::kGreen;
using art::kRed;
// The top bar behind the player's name and coins.
inline constexpr Color kBar{14, 26, 48, 255};
// The dark pills on the background: coin amounts, stakes and prizes, the round shortcuts.
inline constexpr Color kNavy{40, 62, 102, 255};
// Coin amounts and rewards.
inline constexpr Color kGold{255, 214, 90, 255};
// The social network's darker blue: the shortcut that links to it and the rows of friends from it.
inline constexpr Color kSocialDarkBlue{59, 89, 152, 255};
// A button, row or choice in its plain look: the picture's own colours.
inline constexpr Color kIdle = Color::White();

}  // namespace tiravel::palette
