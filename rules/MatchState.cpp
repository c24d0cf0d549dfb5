/*
 * Builds the starting MatchState from a MatchSetup. The whole setup is checked before the first
 * write, so a refused one returns the default state and never a half-filled one.
 */
#include "rules/MatchState.h"

#include <algorithm>

namespace tiravel::rules {

MatchState NewMatch(const MatchSetup& setup) {
    MatchState state;
    const auto seats = setup.places.size();
    // The last two tests also refuse a setup without seats, as no firstSeat is both at least 0 and
    // below 0.
    const bool seatsFit = seats <= kMaxSeats && setup.computers.size() == seats && setup.firstSeat >= 0 &&
                          setup.firstSeat < static_cast<int>(seats);
    const bool placesFit = std::all_of(setup.places.begin(), setup.places.end(),
                                       [](int place) { return place >= 0 && place < kPlaces; });
    const auto sequence = setup.computerDice.size();
    const bool sequenceFits =
        sequence <= kComputerSequenceCapacity && setup.computerDelays.size() == sequence;
    if (!seatsFit || !placesFit || !sequenceFits) {
        return state;
    }
    state.mode = setup.mode;
    state.homeLock = setup.mode != Mode::Classic;
    state.seatCount = static_cast<std::int8_t>(seats);
    // Slots past seatCount keep their defaults, playing = true among them, so loops over seats
    // must stop at seatCount.
    for (std::size_t seat = 0; seat < seats; ++seat) {
        state.seats[seat].place = static_cast<std::int8_t>(setup.places[seat]);
        state.seats[seat].computer = setup.computers[seat];
    }
    state.current = static_cast<std::int8_t>(setup.firstSeat);
    for (std::size_t entry = 0; entry < sequence; ++entry) {
        state.computerDice[entry] = static_cast<std::int8_t>(setup.computerDice[entry]);
        state.computerDelays[entry] = setup.computerDelays[entry];
    }
    state.computerSequenceLength = static_cast<std::int8_t>(sequence);
    return state;
}

}  // namespace tiravel::rules
