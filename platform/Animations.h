#pragma once

#include <vector>

#include "platform/Animator.h"
#include "platform/Sprite.h"

namespace tiravel::animations {

// The named animations of the game's screens, as clips for an Animator. Each one works the same with a
// window or headless: it changes only the object's transform, its image and its active flag.

// A window opening: it grows from a little smaller to its size with a slight overshoot.
AnimationClip ShowScreen();
// A window closing: it shrinks a little; whoever plays it hides the window at the end.
AnimationClip HideScreen();
// A speech bubble: shows the object, pops it in, holds it for `holdSeconds`, shrinks it and hides it.
AnimationClip MessageBubble(double holdSeconds = 2.5);
// A rolling dice: the object's image tumbles through the given faces and the dice hops; ends on the
// last face it showed (the caller shows the result).
AnimationClip RollDice(std::vector<Sprite> faces, double seconds = 0.6);
// A pawn that may be chosen breathes in and out, looping.
AnimationClip HighlightPulse();
// The crown of the winner pops in.
AnimationClip CrownPop();

}  // namespace tiravel::animations
