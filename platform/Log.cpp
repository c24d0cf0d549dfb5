/*
 * Keeps one process-wide spdlog logger and the sinks its lines go to. The first Logger call
 * creates the logger with a terminal sink; Configure then adjusts that sink and replaces the file
 * sink, finding both in a shared record. A LogCapture adds its own sink to the same logger for as
 * long as it lives and answers queries from the lines stored there.
 */
#include "platform/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>

namespace tiravel {

namespace {

constexpr const char* kTerminalPattern = "[%H:%M:%S.%e] [%^%l%$] %v";
constexpr const char* kFilePattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] %v";

// The sinks Configure manages; capture sinks of tests come and go beside them.
struct ConfiguredSinks {
    std::shared_ptr<spdlog::sinks::sink> terminal;
    std::shared_ptr<spdlog::sinks::sink> file;
};

ConfiguredSinks& Sinks() {
    static ConfiguredSinks sinks;
    return sinks;
}

}  // namespace

spdlog::logger& Log::Logger() {
    static const std::shared_ptr<spdlog::logger> logger = [] {
        auto created = std::make_shared<spdlog::logger>("tiravel");
        auto terminal = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        terminal->set_pattern(kTerminalPattern);
        terminal->set_level(spdlog::level::info);
        Sinks().terminal = terminal;
        created->sinks().push_back(terminal);
        // The logger passes everything; each sink keeps the levels it shows.
        created->set_level(spdlog::level::debug);
        return created;
    }();
    return *logger;
}

std::optional<std::string> Log::Configure(const Outputs& outputs) {
    // This call comes first because it creates the terminal sink on first use; sinks.terminal
    // would be null without it.
    spdlog::logger& logger = Logger();
    ConfiguredSinks& sinks = Sinks();
    sinks.terminal->set_level(outputs.terminalLevel);
    auto& all = logger.sinks();
    if (sinks.file) {
        // Removed by pointer, so a repeated Configure does not write to two files and capture
        // sinks stay in the list.
        all.erase(std::remove(all.begin(), all.end(), sinks.file), all.end());
        sinks.file.reset();
    }
    if (!outputs.file) {
        return std::nullopt;
    }
    try {
        std::filesystem::create_directories(outputs.file->parent_path());
        auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            outputs.file->string(), outputs.fileBytes, outputs.keptFiles);
        file->set_pattern(kFilePattern);
        file->set_level(spdlog::level::debug);
        // Recorded only once it is built: when creating the folder or opening the file throws, no
        // file sink remains, not even the earlier one.
        sinks.file = file;
        all.push_back(file);
        // A warning may be the last line before a crash: it reaches the file at once.
        logger.flush_on(spdlog::level::warn);
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  protected:
    // base_sink holds mutex_ while it calls this, so taking the lock here would deadlock.
    void sink_it_(const spdlog::details::log_msg& message) override {
        // The payload is the message text without time or level; it is copied because the view
        // does not outlive the call.
        lines_.emplace_back(message.payload.data(), message.payload.size());
    }
    void flush_() override {}

  private:
    std::vector<std::string> lines_;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    Log::Logger().sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
    auto& sinks = Log::Logger().sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

std::vector<std::string> LogCapture::Lines() const {
    return sink_->Lines();
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

std::size_t LogCapture::Count(std::string_view text) const {
    const auto lines = Lines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        // Counts lines, not occurrences: a line holding the text twice adds 1, and an empty text
        // matches every line.
        return line.find(text) != std::string::npos;
    }));
}

void LogCapture::Clear() {
    sink_->Clear();
}

}  // namespace tiravel
