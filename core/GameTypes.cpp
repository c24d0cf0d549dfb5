/*
 * Maps the game type and mode to fixed names through a switch; the returned views point to string
 * literals, so they stay valid.
 */
#include "core/GameTypes.h"

namespace tiravel {

std::string_view ToString(MyGameType type) {
    switch (type) {
        case MyGameType::TwoPlayer:
            return "TwoPlayer";
        case MyGameType::FourPlayer:
            return "FourPlayer";
        case MyGameType::ThreePlayers:
            return "ThreePlayers";
        case MyGameType::Private:
            return "Private";
        case MyGameType::Offline:
            return "Offline";
    }
    // Reached only by a number cast to the enumeration that matches none of its values.
    return "";
}

std::string_view ToString(MyGameMode mode) {
    switch (mode) {
        case MyGameMode::Classic:
            return "Classic";
        case MyGameMode::Master:
            return "Master";
        case MyGameMode::Quick:
            return "Quick";
    }
    return "";
}

}  // namespace tiravel
