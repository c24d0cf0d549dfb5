#pragma once

#include <spdlog/spdlog.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tiravel {

// The game's logger. Its fixed texts are part of the game's behaviour, so tests read them back through
// LogCapture.
namespace Log {
spdlog::logger& Logger();

// Where the program's lines go: the terminal shows `terminalLevel` and above, the file (rotated when it
// reaches `fileBytes`, keeping `keptFiles` older ones) everything. Until Configure runs, the terminal shows
// info and above and there is no file.
//
// The file is the user's alone (mode 600, rotated files too) and this process's alone: while another
// process writes it, this one writes "<name>-<process id><extension>" beside it.
struct Outputs {
    spdlog::level::level_enum terminalLevel = spdlog::level::warn;
    std::optional<std::filesystem::path> file;
    std::size_t fileBytes = 4 * 1024 * 1024;
    std::size_t keptFiles = 2;
};
// Returns an error text when the file could not be opened; the terminal is configured either way.
std::optional<std::string> Configure(const Outputs& outputs);
// The file the lines go to since the last Configure, if any.
std::optional<std::filesystem::path> File();

// Lines that help a developer follow a match but tell a player nothing.
template <class... Args>
void Debug(spdlog::format_string_t<Args...> format, Args&&... args) {
    Logger().debug(format, std::forward<Args>(args)...);
}

template <class... Args>
void Info(spdlog::format_string_t<Args...> format, Args&&... args) {
    Logger().info(format, std::forward<Args>(args)...);
}
template <class... Args>
void Warn(spdlog::format_string_t<Args...> format, Args&&... args) {
    Logger().warn(format, std::forward<Args>(args)...);
}
template <class... Args>
void Error(spdlog::format_string_t<Args...> format, Args&&... args) {
    Logger().error(format, std::forward<Args>(args)...);
}
}  // namespace Log

// Collects every line logged while it lives (tests).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(std::string_view text) const;
    std::size_t Count(std::string_view text) const;
    void Clear();

  private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};

}  // namespace tiravel
