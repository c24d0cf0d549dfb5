#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Audio.h"
#include "platform/BehaviourList.h"
#include "platform/GameClock.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Random.h"
#include "platform/SceneManager.h"
#include "platform/Scheduler.h"
#include "platform/SettingsStore.h"
#include "platform/WallClock.h"
#include "platform/services/PlatformServices.h"

namespace tiravel {

class Behaviour;
class EventSystem;

struct EngineOptions {
    // Where the settings store lives; empty keeps the settings in memory.
    std::filesystem::path settingsFile;
    std::uint64_t randomSeed = 0;
};

// The component runtime: the objects of the current scene and those that survive scene changes, the
// behaviours' lifecycle, timers, the clock, input routing and the runtime services. One engine is current
// at a time (Engine::Current); tests make their own.
//
// A frame (Step) runs: clock, main-thread completions, input, Start, Update, due timers, a requested scene
// load, and finally the release of objects destroyed during the frame.
class Engine {
  public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    // A new object at the end of `parent`'s children, or a root object of the current scene.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // Deactivates the object and its children, calls OnDestroy, ends their timers and makes every handle to
    // them read absent at once; the memory goes after the current frame. Safe inside the object's own code.
    void Destroy(GameObject* object);
    // The object's root survives loading other scenes.
    void DontDestroyOnLoad(GameObject& object);
    // Destroys every object now, the survivors of scene loads too. A program calls it before it takes away
    // the services its objects use, so that no OnDestroy reaches a service that is gone.
    void DestroyAllObjects();
    // The first active object with that name, in the current scene first, then among the survivors.
    GameObject* Find(std::string_view name) const;

    void Step(double seconds, std::span<const InputEvent> input = {});
    // Nothing waits for the next frame: no behaviour to start, no Update that needs the frame, no
    // completion queued, no scene to load. Until the next timer falls due, a frame would change nothing.
    bool IdleUntilNextTimer() const;
    bool inFrame() const { return inFrame_; }

    GameClock& clock() { return clock_; }
    double time() const { return clock_.time(); }
    double deltaTime() const { return clock_.deltaTime(); }
    Scheduler& scheduler() { return scheduler_; }
    SceneManager& scenes() { return scenes_; }
    MainThreadDispatcher& dispatcher() { return dispatcher_; }
    const InputState& input() const { return input_; }
    SettingsStore& settings() { return *settings_; }
    Random& random() { return random_; }
    WallClock& wallClock() { return wallClock_; }
    AudioSystem& audio() { return audio_; }
    PlatformServices& services() { return services_; }

    // Roots in draw order: the current scene's objects, then the survivors.
    void ForEachRoot(const std::function<void(GameObject&)>& visit) const;

  private:
    friend class GameObject;
    friend class Behaviour;
    friend class SceneManager;

    void RegisterBehaviour(Behaviour& behaviour);
    void UnregisterBehaviour(Behaviour& behaviour);
    // Puts the behaviour on the hook lists its state asks for: Start while it waits for its first frame,
    // Update once started, while it is alive, enabled and its object active.
    void RefreshHooks(Behaviour& behaviour);
    void DestroyTree(GameObject& object);
    void RunStarts();
    void RunUpdates();
    void ClearScene();

    static Engine* current_;
    Engine* previous_ = nullptr;

    GameClock clock_;
    Scheduler scheduler_;
    MainThreadDispatcher dispatcher_;
    InputState input_;
    Random random_;
    WallClock wallClock_;
    RecordingAudioOutput headlessAudio_;
    AudioSystem audio_;
    PlatformServices services_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<EventSystem> eventSystem_;
    SceneManager scenes_;

    // Containers of the root objects: never visible to the game as parents.
    std::unique_ptr<GameObject> sceneRoot_;
    std::unique_ptr<GameObject> survivorRoot_;
    std::vector<std::unique_ptr<GameObject>> destroyed_;
    BehaviourList awaitingStart_;
    BehaviourList updating_;
    std::uint64_t nextCreationOrder_ = 0;
    bool inFrame_ = false;
};

}  // namespace tiravel
