#pragma once

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/MatchTracer.h"
#include "platform/Behaviour.h"
#include "platform/Object.h"

namespace tiravel {

class GameGUIController;

// Keeps the trace of every match the window plays in a folder of the profile, one file per match, the
// newest `kKept` of them (the oldest removed first). When a match is over, its file is what the results
// window's "Watch again" replays (GameManager::lastMatchTrace). Lives across screens.
class MatchRecorder : public Behaviour {
  public:
    static constexpr std::size_t kKept = 50;

    std::filesystem::path folder;

  protected:
    void Awake() override;
    void Update() override;

  private:
    void Begin();
    void Finish();
    void Prune() const;

    Handle<GameGUIController> flow_;
    Handle<GameGUIController> recorded_;
    std::filesystem::path path_;
    std::ofstream file_;
    std::optional<MatchTracer> tracer_;
    int counter_ = 0;
};

}  // namespace tiravel
