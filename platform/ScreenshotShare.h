#pragma once

#include <functional>
#include <string>

#include "platform/BoundCallback.h"
#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/services/ShareSheet.h"

namespace tiravel {

// The screenshot-share component: captures the screen and offers the picture with a text through the
// platform's share sheet.
class ScreenshotShare : public Component {
  public:
    // Runs once the picture was shared, so the screen can say so (bind it to what it touches).
    std::function<void()> onShared;

    void CaptureAndShare(const std::string& text) const {
        IShareSheet* sheet = gameObject().engine().services().shareSheet;
        if (sheet == nullptr) {
            Log::Warn("Screenshot not shared: this platform has no share sheet");
            return;
        }
        sheet->ShareScreenshot(
            text,
            BindTo(*this,
                   [](const ScreenshotShare& self) {
                       Log::Info("Screenshot shared");
                       if (self.onShared) {
                           self.onShared();
                       }
                   }),
            [](const std::string& error) { Log::Warn("Screenshot share failed: {}", error); });
    }
};

}  // namespace tiravel
