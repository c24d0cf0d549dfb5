#pragma once

#include <functional>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "platform/services/StoreService.h"

namespace tiravel {

// The store's purchase dialog as the desktop stand-in of the store shows it, labelled as what it is: the
// product and its price, and the player's confirm or cancel. No money changes hands on a desktop.
class DesktopStorePrompt : public Behaviour, public IStorePrompt {
  public:
    static constexpr const char* kObjectName = "StorePrompt";
    static constexpr const char* kStandInLabel = "Store (desktop stand-in)";
    static constexpr const char* kDialog = "StoreDialog";
    static constexpr const char* kConfirm = "StoreDialog/Panel/Confirm";
    static constexpr const char* kCancel = "StoreDialog/Panel/Cancel";
    static constexpr const char* kProduct = "StoreDialog/Panel/Product";
    static constexpr const char* kPrice = "StoreDialog/Panel/Price";

    static DesktopStorePrompt& Install(Engine& engine);

    void Confirm(const StoreProduct& product, std::function<void(bool confirmed)> onAnswer) override;

  protected:
    void Awake() override;

  private:
    void Answer(bool confirmed);

    Handle<GameObject> dialog_;
    Handle<Text> product_;
    Handle<Text> price_;
    std::function<void(bool)> onAnswer_;
};

}  // namespace tiravel
