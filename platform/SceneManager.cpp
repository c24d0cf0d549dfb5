/*
 * Turns a scene name into a rebuilt scene. LoadScene stores a registered name as pending and,
 * outside a frame, runs it at once; within a frame a second request replaces the first.
 */
#include "platform/SceneManager.h"

#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {

void SceneManager::Register(std::string name, Builder builder) {
    builders_.insert_or_assign(std::move(name), std::move(builder));
}

bool SceneManager::IsRegistered(std::string_view name) const {
    return builders_.contains(name);
}

bool SceneManager::LoadScene(std::string_view name) {
    if (!IsRegistered(name)) {
        Log::Error("Scene {} cannot be loaded: no such scene", name);
        return false;
    }
    pending_ = std::string(name);
    if (!engine_.inFrame()) {
        RunPendingLoad();
    }
    return true;
}

void SceneManager::RunPendingLoad() {
    while (pending_) {  // a scene whose building asks for another load gets it at once
        const std::string name = std::move(*pending_);
        // Emptied before Load, because a moved-from optional still holds a value and clearing it
        // later would drop a request made by the builder.
        pending_.reset();
        Load(name);
    }
}

void SceneManager::Load(const std::string& name) {
    engine_.ClearScene();
    active_ = name;
    // Relies on the check in LoadScene; no method here removes a registration.
    builders_.find(name)->second(engine_);
}

}  // namespace tiravel
