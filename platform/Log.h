#pragma once

#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tiravel {

// The game's logger. Its fixed texts are part of the game's behaviour, so tests read them back through
// LogCapture.
namespace Log {
spdlog::logger& Logger();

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
