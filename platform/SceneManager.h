#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tiravel {

class Engine;

// Scenes registered by name with the function that builds their objects, and loaded by name. Loading
// destroys the objects of the current scene (but those that survive scene changes) and with them their
// timers, then builds the new scene. A load requested during a frame happens at the end of that frame.
class SceneManager {
  public:
    using Builder = std::function<void(Engine&)>;

    explicit SceneManager(Engine& engine) : engine_(engine) {}

    void Register(std::string name, Builder builder);
    bool IsRegistered(std::string_view name) const;
    // False (and a log line) for a scene nobody registered.
    bool LoadScene(std::string_view name);
    const std::string& activeSceneName() const { return active_; }
    bool HasPendingLoad() const { return pending_.has_value(); }

  private:
    friend class Engine;
    void RunPendingLoad();
    void Load(const std::string& name);

    Engine& engine_;
    std::map<std::string, Builder, std::less<>> builders_;
    std::string active_;
    std::optional<std::string> pending_;
};

}  // namespace tiravel
