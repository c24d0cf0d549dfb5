#pragma once

#include "platform/Object.h"

namespace tiravel {

class GameObject;
struct RectTransform;

// Something attached to a game object. The object owns its components and destroys them with itself.
class Component : public Object {
  public:
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    RectTransform& transform() const;

  private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
};

}  // namespace tiravel
