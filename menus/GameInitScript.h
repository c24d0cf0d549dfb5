#pragma once

#include "platform/Behaviour.h"

namespace tiravel {

// Announces the room owner when the board scene opens: the owner raises event 198 (no content) to the
// other members of the room. Nobody acts on it.
class GameInitScript : public Behaviour {
  protected:
    void Awake() override;
};

}  // namespace tiravel
