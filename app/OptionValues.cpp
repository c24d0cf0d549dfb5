/*
 * Turns option text into a game mode and opens the match trace file when one is asked for.
 */
#include "app/OptionValues.h"

namespace tiravel {

std::optional<MyGameMode> ParseGameMode(std::string_view text) {
    for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick}) {
        if (text == ToString(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

bool OpenTraceFile(const std::string& path, std::ofstream& file, std::ostream& err) {
    // No trace asked for counts as success and leaves `file` closed, so callers can tell by
    // is_open().
    if (path.empty()) {
        return true;
    }
    file.open(path, std::ios::trunc);
    if (!file) {
        err << "tiravel: cannot write the trace to " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace tiravel
