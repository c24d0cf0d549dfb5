/*
 * Watches once a frame for a running match and has a MatchTracer write it to a file of its own. A
 * trace begins when a match flow appears and ends when the tracer reports the end or the flow is
 * gone; closing it publishes its path in GameManager and thins out the folder. `folder` must be
 * set before the first match begins.
 */
#include "app/MatchRecorder.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "core/GameManager.h"
#include "match/GameGUIController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "scenes/GameScene.h"

namespace tiravel {
namespace {

// Names that sort by the time the match began.
std::string TraceName(int counter) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    // UTC keeps the order through clock changes for summer time; the counter separates matches
    // begun within the same second.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return "match-" + std::string(stamp) + "-" + std::to_string(counter) + ".jsonl";
}

}  // namespace

// At once: the window makes the recorder before it loads its first scene, which would take it away.
void MatchRecorder::Awake() {
    engine().DontDestroyOnLoad(gameObject());
}

void MatchRecorder::Update() {
    GameGUIController* flow = GameScene::MatchFlow(engine(), flow_);
    if (flow == nullptr) {
        if (tracer_) {
            Finish();  // left before its end: what was played is kept all the same
        }
        return;
    }
    // Without this check the next frame would begin a second trace while the results are still on
    // screen.
    if (recorded_.Get() == flow && !tracer_) {
        return;  // this match's trace is complete
    }
    if (!tracer_) {
        Begin();
        recorded_ = flow;
    }
    if (tracer_->Observe(engine())) {
        Finish();
        if (GameObject* watch = flow->GameFinishWindow
                                    ? flow->GameFinishWindow->Find(GameScene::kWatchAgainButton)
                                    : nullptr) {
            watch->SetActive(true);
        }
    }
}

void MatchRecorder::Begin() {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    path_ = folder / TraceName(++counter_);
    file_.open(path_, std::ios::trunc);
    if (!file_) {
        Log::Warn("The match's trace cannot be kept in {}", path_.string());
    }
    // Without a file the tracer still follows the match and writes nothing, so Update needs no
    // special case.
    tracer_.emplace(file_ ? &file_ : nullptr);
}

void MatchRecorder::Finish() {
    // Goes first: the tracer writes to file_, and its destructor unhooks it from the match.
    tracer_.reset();
    if (file_.is_open()) {
        file_.close();
        GameManager::Instance().lastMatchTrace = path_.string();
    }
    Prune();
}

void MatchRecorder::Prune() const {
    std::error_code error;
    std::vector<std::filesystem::path> traces;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".jsonl" &&
            entry.path().filename().string().rfind("match-", 0) == 0) {
            traces.push_back(entry.path());
        }
    }
    std::sort(traces.begin(), traces.end());
    // Adding on the left avoids an unsigned underflow with few files: 52 traces lose the first
    // two, 50 or fewer lose none.
    for (std::size_t i = 0; i + kKept < traces.size(); ++i) {
        std::filesystem::remove(traces[i], error);
    }
}

}  // namespace tiravel
