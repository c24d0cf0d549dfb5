#include "platform/Log.h"

#include <fcntl.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tiravel {

namespace {

constexpr const char* kTerminalPattern = "[%H:%M:%S.%e] [%^%l%$] %v";
constexpr const char* kFilePattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] %v";

// The sinks Configure manages; capture sinks of tests come and go beside them.
struct ConfiguredSinks {
    std::shared_ptr<spdlog::sinks::sink> terminal;
    std::shared_ptr<spdlog::sinks::sink> file;
    std::filesystem::path filePath;
    // Held open while this process writes `filePath`: its lock tells other processes to write elsewhere.
    int claim = -1;
};

ConfiguredSinks& Sinks() {
    static ConfiguredSinks sinks;
    return sinks;
}

void ReleaseClaim(ConfiguredSinks& sinks) {
    if (sinks.claim >= 0) {
        ::close(sinks.claim);  // the lock goes with the descriptor
        sinks.claim = -1;
    }
}

// Locks "<file>.lock"; the descriptor, or -1 when another process holds it.
int Claim(const std::filesystem::path& file) {
    const std::string lockName = file.string() + ".lock";
    const int descriptor = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        return -1;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// The file this process writes: the one asked for, or one of its own while another process has it.
std::filesystem::path ClaimFile(const std::filesystem::path& wanted, ConfiguredSinks& sinks) {
    sinks.claim = Claim(wanted);
    if (sinks.claim >= 0) {
        return wanted;
    }
    std::filesystem::path own = wanted;
    own.replace_filename(wanted.stem().string() + "-" + std::to_string(::getpid()) +
                         wanted.extension().string());
    return own;
}

// Every log file, rotated ones too, is made readable by the user only before anything is written to it.
void MakePrivate(const spdlog::filename_t& name) {
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor >= 0) {
        ::fchmod(descriptor, S_IRUSR | S_IWUSR);
        ::close(descriptor);
    }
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
    spdlog::logger& logger = Logger();
    ConfiguredSinks& sinks = Sinks();
    sinks.terminal->set_level(outputs.terminalLevel);
    auto& all = logger.sinks();
    if (sinks.file) {
        all.erase(std::remove(all.begin(), all.end(), sinks.file), all.end());
        sinks.file.reset();
        sinks.filePath.clear();
        ReleaseClaim(sinks);
    }
    if (!outputs.file) {
        return std::nullopt;
    }
    try {
        std::filesystem::create_directories(outputs.file->parent_path());
        const std::filesystem::path path = ClaimFile(*outputs.file, sinks);
        spdlog::file_event_handlers privateFiles;
        privateFiles.before_open = MakePrivate;
        auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            path.string(), outputs.fileBytes, outputs.keptFiles, false, privateFiles);
        file->set_pattern(kFilePattern);
        file->set_level(spdlog::level::debug);
        sinks.file = file;
        sinks.filePath = path;
        all.push_back(file);
        // A warning may be the last line before a crash: it reaches the file at once.
        logger.flush_on(spdlog::level::warn);
    } catch (const std::exception& error) {
        ReleaseClaim(sinks);
        return std::string(error.what());
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> Log::File() {
    const ConfiguredSinks& sinks = Sinks();
    if (!sinks.file) {
        return std::nullopt;
    }
    return sinks.filePath;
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
