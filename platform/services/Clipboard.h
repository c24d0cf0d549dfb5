#pragma once

#include <string>

namespace tiravel {

// The system clipboard (text only).
class IClipboard {
  public:
    virtual ~IClipboard() = default;
    virtual void SetText(const std::string& text) = 0;
    // Empty when the clipboard holds no text.
    virtual std::string GetText() const = 0;
};

}  // namespace tiravel
