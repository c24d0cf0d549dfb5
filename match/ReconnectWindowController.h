#pragma once

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace tiravel {

// The holder of the reconnecting window: it survives screen changes and registers the window.
class ReconnectWindowController : public Behaviour {
  public:
    Handle<GameObject> window;

    void destroy() { engine().Destroy(&gameObject()); }

  protected:
    void Start() override;
};

}  // namespace tiravel
