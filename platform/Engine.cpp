/*
 * Keeps the game's objects in two trees, one for the scene and one for survivors, and drives them
 * frame by frame. Destroy ends an object at once but parks its memory in destroyed_, which Step
 * empties last. Behaviours get a creation number and sit in a waiting list or an update list
 * according to their state; RefreshHooks moves them between the two. Step runs its phases in a
 * fixed order that the lists and the parked memory depend on.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <cassert>

#include "platform/Behaviour.h"
#include "platform/EventSystem.h"
#include "platform/Log.h"

namespace tiravel {

Engine* Engine::current_ = nullptr;

Engine::Engine(EngineOptions options)
    : random_(options.randomSeed),
      audio_(headlessAudio_),
      settings_(options.settingsFile.empty() ? std::make_unique<SettingsStore>()
                                             : std::make_unique<SettingsStore>(options.settingsFile)),
      eventSystem_(std::make_unique<EventSystem>(*this)),
      scenes_(*this),
      sceneRoot_(std::make_unique<GameObject>(*this, "Scene")),
      survivorRoot_(std::make_unique<GameObject>(*this, "DontDestroyOnLoad")) {
    // Engines nest like a stack: each remembers the one it replaced and puts it back in its
    // destructor, so they must end in the reverse order of their creation.
    previous_ = current_;
    current_ = this;
}

Engine::~Engine() {
    // The trees are torn down while this engine is still current and its members are alive, so an
    // OnDestroy can still use Engine::Current().
    DestroyTree(*sceneRoot_);
    DestroyTree(*survivorRoot_);
    destroyed_.clear();
    current_ = previous_;
}

Engine& Engine::Current() {
    assert(current_ != nullptr && "no engine is running");
    return *current_;
}

bool Engine::HasCurrent() {
    return current_ != nullptr;
}

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
    GameObject* container = parent ? parent : sceneRoot_.get();
    auto created = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& object = *created;
    container->AdoptChild(std::move(created));
    // A plain copy is enough here: the new object has no components yet, so there is no behaviour
    // to tell. Under an inactive parent it starts out inactive.
    object.activeInHierarchy_ = container->activeInHierarchy_;
    return object;
}

void Engine::Destroy(GameObject* object) {
    if (object == nullptr || object->destroyed_ || object->IsContainer()) {
        return;
    }
    // The teardown runs while the object still hangs in its tree. Its ownership then moves to
    // destroyed_, so an object that destroys itself can return into valid memory.
    DestroyTree(*object);
    destroyed_.push_back(object->parent_->DetachChild(*object));
}

// Children first, so a behaviour's OnDestroy still finds its parent alive.
void Engine::DestroyTree(GameObject& object) {
    if (object.destroyed_) {
        return;
    }
    // Marked before anything else, so that an OnDestroy which destroys this object again returns
    // at once.
    object.destroyed_ = true;
    // The size is read afresh on each turn because an OnDestroy may add or detach children
    // meanwhile.
    for (std::size_t i = 0; i < object.children_.size(); ++i) {
        DestroyTree(*object.children_[i]);
    }
    if (!object.IsContainer()) {
        // The behaviours are told first and the components released after, so one OnDestroy can
        // still reach the object's other components.
        object.ForEachBehaviour([](Behaviour& behaviour) { behaviour.HandleDestroyed(); });
        for (auto& component : object.components_) {
            component->Release();
        }
        object.activeInHierarchy_ = false;
        object.Release();
    }
}

void Engine::DestroyAllObjects() {
    for (GameObject* root : {sceneRoot_.get(), survivorRoot_.get()}) {
        // Counting afresh each time also catches roots that an OnDestroy adds to the container
        // being emptied.
        while (root->childCount() > 0) {
            Destroy(&root->GetChild(root->childCount() - 1));
        }
    }
    destroyed_.clear();
}

void Engine::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    // parent() is null for a root object, so the climb stops below the container. Called on a
    // grandchild, this moves the whole tree it belongs to.
    while (root->parent() != nullptr) {
        root = root->parent();
    }
    if (root->parent_ == survivorRoot_.get() || root->destroyed_) {
        return;
    }
    survivorRoot_->AdoptChild(root->parent_->DetachChild(*root));
}

namespace {
// Searches depth first: a match deep inside the first child wins over a later child of that name.
// An inactive object hides everything beneath it.
GameObject* FindActive(GameObject& container, std::string_view name) {
    for (std::size_t i = 0; i < container.childCount(); ++i) {
        GameObject& child = container.GetChild(i);
        if (!child.activeInHierarchy()) {
            continue;
        }
        if (child.name() == name) {
            return &child;
        }
        if (GameObject* found = FindActive(child, name)) {
            return found;
        }
    }
    return nullptr;
}
}  // namespace

GameObject* Engine::Find(std::string_view name) const {
    if (GameObject* found = FindActive(*sceneRoot_, name)) {
        return found;
    }
    return FindActive(*survivorRoot_, name);
}

void Engine::ForEachRoot(const std::function<void(GameObject&)>& visit) const {
    for (GameObject* container : {sceneRoot_.get(), survivorRoot_.get()}) {
        for (std::size_t i = 0; i < container->childCount(); ++i) {
            visit(container->GetChild(i));
        }
    }
}

namespace {
// The flag mirrors whether the list holds the behaviour, so repeated refreshes neither add it
// twice nor remove it twice.
void SetMember(BehaviourList& list, bool& member, Behaviour& behaviour, std::uint64_t order, bool wanted) {
    if (member == wanted) {
        return;
    }
    member = wanted;
    if (wanted) {
        list.Add(behaviour, order);
    } else {
        list.Remove(order);
    }
}
}  // namespace

// The number is not reused. It is the behaviour's key in both lists and sets the limit of a pass.
void Engine::RegisterBehaviour(Behaviour& behaviour) {
    behaviour.creationOrder_ = nextCreationOrder_++;
}

void Engine::UnregisterBehaviour(Behaviour& behaviour) {
    SetMember(awaitingStart_, behaviour.awaitingStart_, behaviour, behaviour.creationOrder_, false);
    SetMember(updating_, behaviour.updating_, behaviour, behaviour.creationOrder_, false);
}

// started_ decides between the lists, so a live behaviour is never on both. One that is disabled,
// inactive or destroyed is on neither.
void Engine::RefreshHooks(Behaviour& behaviour) {
    const bool live = behaviour.enabled_ && behaviour.IsAlive() && behaviour.gameObject().activeInHierarchy();
    const std::uint64_t order = behaviour.creationOrder_;
    SetMember(awaitingStart_, behaviour.awaitingStart_, behaviour, order, live && !behaviour.started_);
    SetMember(updating_, behaviour.updating_, behaviour, order,
              live && behaviour.started_ && behaviour.hasUpdate_);
}

// Behaviours created during a pass wait for the next one, as they always have.
void Engine::RunStarts() {
    awaitingStart_.ForEach(nextCreationOrder_, [this](Behaviour& behaviour) {
        // Set before the refresh, which moves the behaviour to the update list, and before Start,
        // so that a refresh made inside Start doesn't queue it again. Its first Update can follow
        // in the same frame.
        behaviour.started_ = true;
        RefreshHooks(behaviour);
        behaviour.Start();
    });
}

void Engine::RunUpdates() {
    updating_.ForEach(nextCreationOrder_, [this](Behaviour& behaviour) {
        behaviour.Update();
        if (!behaviour.hasUpdate_) {
            RefreshHooks(behaviour);  // it has no Update of its own
        }
    });
}

void Engine::Step(double seconds, std::span<const InputEvent> input) {
    inFrame_ = true;
    clock_.Advance(ToMicros(seconds));
    dispatcher_.Drain();
    eventSystem_->Dispatch(input, input_);
    RunStarts();
    RunUpdates();
    scheduler_.RunDue(clock_.nowMicros());
    inFrame_ = false;
    // A scene is replaced only after the passes are over, so its behaviours aren't destroyed in
    // the middle of one.
    scenes_.RunPendingLoad();
    awaitingStart_.Compact();
    updating_.Compact();
    // Comes last because a scene load also parks objects here, and earlier phases may still be
    // running code of a destroyed object.
    destroyed_.clear();
}

bool Engine::IdleUntilNextTimer() const {
    return awaitingStart_.empty() && !dispatcher_.HasPending() && !scenes_.HasPendingLoad() &&
           !updating_.AnyOf([](const Behaviour& behaviour) { return behaviour.NeedsEveryFrame(); });
}

void Engine::ClearScene() {
    while (sceneRoot_->childCount() > 0) {
        Destroy(&sceneRoot_->GetChild(sceneRoot_->childCount() - 1));
    }
}

}  // namespace tiravel
