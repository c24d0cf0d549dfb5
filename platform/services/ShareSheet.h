#pragma once

#include <functional>
#include <string>

namespace tiravel {

// The platform share sheet: captures the screen as it is now and offers the picture with a text. Ends in
// one callback on the main thread: shared, or an error text.
class IShareSheet {
  public:
    virtual ~IShareSheet() = default;
    virtual void ShareScreenshot(const std::string& text, std::function<void()> onShared,
                                 std::function<void(const std::string&)> onError) = 0;
};

}  // namespace tiravel
