#pragma once

#include <iosfwd>

#include "app/LaunchOptions.h"
#include "platform/PictureDecoder.h"

namespace tiravel {

// Whether the launcher's arguments ask for online play (--online, --private-create or --private-join).
bool OnlineRequested(const LaunchOptions& launch);

// `tiravel --headless --server URL --profile NAME [--sign-in HOW] --online MODE TYPE STAKE [--matches N]
// [--trace FILE] [--time-scale F]`, or `--private-create MODE STAKE --start-with K`, or
// `--private-join CODE`: signs in, finds or opens the room, plays each match to its end with the autoplay
// of the simulation and prints one JSON line per match (the simulation's fields plus room, seat_ids and
// desyncs). A private room's code is printed on a line of its own as soon as the room is open.
int RunHeadlessOnline(const LaunchOptions& launch, const IPictureDecoder& pictures, std::istream& in,
                      std::ostream& out, std::ostream& err);

}  // namespace tiravel
