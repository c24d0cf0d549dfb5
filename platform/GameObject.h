/*
 * Forms a scene tree in which an object holds its children and components through unique_ptr and
 * points back at its parent with a plain pointer. AddComponent builds a component and hands it to
 * Attach; the lookups find components by type with dynamic_cast, on one object or down the tree.
 * DetachChild and AdoptChild pass a child's ownership as a unique_ptr.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/RectTransform.h"

namespace tiravel {

class Engine;
class Behaviour;

// A named node of a scene: it owns its children and its components. Create objects through
// Engine::CreateObject or GameObject::CreateChild, and end them with Engine::Destroy.
class GameObject : public Object {
  public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Engine& engine() const { return engine_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    RectTransform& transform() { return transform_; }
    const RectTransform& transform() const { return transform_; }
    // Centre and scale in the reference layout, following every parent.
    Vec2 WorldPosition() const;
    Vec2 WorldScale() const;

    // The parent object; nullptr for the root objects of a scene.
    GameObject* parent() const;
    void SetParent(GameObject* newParent);
    GameObject& CreateChild(std::string name);
    std::size_t childCount() const { return children_.size(); }
    // An index outside 0 to childCount() - 1 throws std::out_of_range.
    GameObject& GetChild(std::size_t index) const { return *children_.at(index); }
    // A descendant by path of names, "Avatar/FriendAvatar"; inactive objects are found too.
    GameObject* Find(std::string_view path) const;

    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        // Taken before the move, which leaves component null; the object itself stays at its heap
        // address.
        T& added = *component;
        Attach(std::move(component));
        return added;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& component : components_) {
            // The cast also accepts classes derived from T, so asking for a base type finds the
            // first match in list order.
            if (auto* match = dynamic_cast<T*>(component.get())) {
                return match;
            }
        }
        return nullptr;
    }

    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (auto* own = GetComponent<T>()) {
            return own;
        }
        for (const auto& child : children_) {
            // An inactive child hides its whole subtree: an active grandchild below it is skipped
            // too, unless includeInactive is set. The object the search starts from is not tested
            // for being active.
            if (includeInactive || child->activeSelf()) {
                if (auto* found = child->GetComponentInChildren<T>(includeInactive)) {
                    return found;
                }
            }
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    bool isDestroyed() const { return destroyed_; }

  private:
    friend class Engine;

    void Attach(std::unique_ptr<Component> component);
    void RefreshActivation();
    void ForEachBehaviour(const std::function<void(Behaviour&)>& visit);
    // The caller receives sole ownership; letting the result go out of scope deletes the child.
    std::unique_ptr<GameObject> DetachChild(GameObject& child);
    void AdoptChild(std::unique_ptr<GameObject> child);
    bool IsContainer() const { return parent_ == nullptr; }

    Engine& engine_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    RectTransform transform_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    // Declared after children_, so what the destructor's body leaves here is destroyed before the
    // children.
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace tiravel
