#pragma once

#include <string>

namespace tiravel {

// Opens an address in the system's browser (or the app that handles it); false when nothing could.
class IUrlOpener {
  public:
    virtual ~IUrlOpener() = default;
    virtual bool OpenUrl(const std::string& address) = 0;
};

}  // namespace tiravel
