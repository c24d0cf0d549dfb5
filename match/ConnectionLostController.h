#pragma once

#include "online/AccountScreens.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace tiravel {

// The connection-lost dialog: it survives screen changes, is shown when the game cannot reach its
// services, and its button quits.
class ConnectionLostController : public Behaviour, public IConnectionLostDialog {
  public:
    Handle<GameObject> canvas;

    void showDialog() override;
    void destroy() override { engine().Destroy(&gameObject()); }
    void closeApp();

  protected:
    void Awake() override;
    void Start() override;
};

}  // namespace tiravel
