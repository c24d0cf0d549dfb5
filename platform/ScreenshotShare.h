#pragma once

#include <string>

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
    void CaptureAndShare(const std::string& text) const {
        IShareSheet* sheet = gameObject().engine().services().shareSheet;
        if (sheet == nullptr) {
            Log::Warn("Screenshot not shared: this platform has no share sheet");
            return;
        }
        sheet->ShareScreenshot(
            text, [] { Log::Info("Screenshot shared"); },
            [](const std::string& error) { Log::Warn("Screenshot share failed: {}", error); });
    }
};

}  // namespace tiravel
