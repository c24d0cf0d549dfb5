/*
 * Keeps the object tree and its activation state. An object owns its children and components and
 * points back to its parent without owning it; DetachChild and AdoptChild hand that ownership
 * over. activeInHierarchy_ is a stored result, so changes to an object's own flag or its place in
 * the tree go through RefreshActivation, which also tells the behaviours. The engine's two
 * containers sit at the top, seen through parent_ but hidden by parent().
 */
#include "platform/GameObject.h"

#include <algorithm>

#include "platform/Behaviour.h"
#include "platform/Engine.h"

namespace tiravel {

RectTransform& Component::transform() const {
    return owner_->transform();
}

GameObject::GameObject(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject* GameObject::parent() const {
    return parent_ != nullptr && !parent_->IsContainer() ? parent_ : nullptr;
}

// Scales multiply up the tree: a parent at 2 and a child at 0.5 give the child 1.
Vec2 GameObject::WorldScale() const {
    const Vec2 own = transform_.localScale;
    const GameObject* up = parent();
    return up ? up->WorldScale() * own : own;
}

Vec2 GameObject::WorldPosition() const {
    const GameObject* up = parent();
    if (up == nullptr) {
        // A root's position counts from the centre of the reference layout.
        return kReferenceLayout * 0.5f + transform_.anchoredPosition;
    }
    // The offset is stretched by the parent's scale, not the object's own: with the parent at x
    // 500 and scale 2, an offset of 100 lands at 700.
    return up->WorldPosition() + transform_.anchoredPosition * up->WorldScale();
}

GameObject& GameObject::CreateChild(std::string name) {
    return engine_.CreateObject(std::move(name), this);
}

void GameObject::SetParent(GameObject* newParent) {
    GameObject* target = newParent ? newParent : engine_.sceneRoot_.get();
    // A null parent_ means a container or an object already detached by Destroy; neither can be
    // moved.
    if (target == parent_ || parent_ == nullptr) {
        return;
    }
    for (const GameObject* up = target; up != nullptr; up = up->parent_) {
        if (up == this) {
            return;  // an object cannot become its own descendant
        }
    }
    target->AdoptChild(parent_->DetachChild(*this));
    // The new parent may be active where the old one wasn't, or the reverse, so the subtree is
    // brought up to date once it is in place.
    RefreshActivation();
}

// Follows names one level at a time: "Panel/Confirm" looks for Panel here, then Confirm inside it.
// If the first Panel has no Confirm, the next child named Panel is tried. Inactive children are
// found too, unlike with Engine::Find.
GameObject* GameObject::Find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& child : children_) {
        if (child->name_ == head && !child->destroyed_) {
            if (slash == std::string_view::npos) {
                return child.get();
            }
            if (GameObject* found = child->Find(path.substr(slash + 1))) {
                return found;
            }
        }
    }
    return nullptr;
}

int GameObject::GetSiblingIndex() const {
    if (parent_ == nullptr) {
        return 0;
    }
    const auto& siblings = parent_->children_;
    const auto found =
        std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
    return static_cast<int>(found - siblings.begin());
}

void GameObject::SetSiblingIndex(int index) {
    if (parent_ == nullptr) {
        return;
    }
    auto& siblings = parent_->children_;
    const auto from = siblings.begin() + GetSiblingIndex();
    // Ownership is taken out first, so the erase removes an empty slot and not the object.
    auto self = std::move(*from);
    siblings.erase(from);
    // Clamped after the erase, when the list is one shorter, so the index is the final position:
    // among three siblings, 99 becomes 2 and -1 becomes 0.
    const auto to = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(siblings.size())));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(to), std::move(self));
}

void GameObject::SetAsLastSibling() {
    SetSiblingIndex(parent_ ? static_cast<int>(parent_->children_.size()) : 0);
}

void GameObject::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

// The child must be one of this object's own. The caller receives its ownership, and dropping the
// result would delete the object.
std::unique_ptr<GameObject> GameObject::DetachChild(GameObject& child) {
    const auto found =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    std::unique_ptr<GameObject> detached = std::move(*found);
    children_.erase(found);
    detached->parent_ = nullptr;
    return detached;
}

// The child goes last, and so is drawn over its siblings. Its activation isn't touched:
// CreateObject and SetParent see to that themselves.
void GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    Component& attached = *component;
    components_.push_back(std::move(component));
    if (auto* behaviour = dynamic_cast<Behaviour*>(&attached)) {
        // The creation number has to be given before activation, because the hook lists are keyed
        // by it. On an inactive object the activation call waits for RefreshActivation.
        engine_.RegisterBehaviour(*behaviour);
        if (activeInHierarchy_) {
            behaviour->HandleActivated();
        }
    }
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_ || destroyed_) {
        return;
    }
    // Under an inactive parent only this flag changes; the object becomes active when the parent
    // does.
    activeSelf_ = active;
    RefreshActivation();
}

void GameObject::ForEachBehaviour(const std::function<void(Behaviour&)>& visit) {
    // Index loop: a lifecycle call may add components to this object.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (auto* behaviour = dynamic_cast<Behaviour*>(components_[i].get())) {
            visit(*behaviour);
        }
    }
}

// Brings activeInHierarchy of this subtree up to date and tells the behaviours whose state changed.
void GameObject::RefreshActivation() {
    const bool parentActive = parent_ == nullptr || parent_->activeInHierarchy_;
    const bool nowActive = activeSelf_ && parentActive && !destroyed_;
    // Children depend on this value and their own flags, so when it stays the same the subtree
    // needs no visit.
    if (nowActive == activeInHierarchy_) {
        return;
    }
    // Stored before the calls, so a behaviour that reads or changes the state inside them works
    // from the new value. An object's behaviours hear of it before those of its children.
    activeInHierarchy_ = nowActive;
    ForEachBehaviour([&](Behaviour& behaviour) {
        if (nowActive) {
            behaviour.HandleActivated();
        } else {
            behaviour.HandleDeactivated();
        }
    });
    for (std::size_t i = 0; i < children_.size(); ++i) {
        children_[i]->RefreshActivation();
    }
}

}  // namespace tiravel
