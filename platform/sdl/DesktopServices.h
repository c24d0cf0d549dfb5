#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/MainThreadDispatcher.h"
#include "platform/Sprite.h"
#include "platform/services/Application.h"
#include "platform/services/Clipboard.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/UrlOpener.h"
#include "platform/services/Vibration.h"

namespace tiravel::sdl {

// The phone's facilities as a desktop has them: quitting ends the window's loop, the clipboard and
// opening an address go through SDL, and vibration (no motor here) only writes a log line.
class DesktopServices : public IApplication, public IVibration, public IClipboard, public IUrlOpener {
  public:
    bool IsNetworkReachable() const override { return true; }
    void Quit() override { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    void Vibrate() override;

    void SetText(const std::string& text) override;
    std::string GetText() const override;

    bool OpenUrl(const std::string& address) override;

  private:
    bool quitRequested_ = false;
};

// The share sheet on the desktop: the screenshot is saved as a PNG in the game's pictures folder and the
// text, followed by the picture's path, is put on the clipboard for the player to paste where they like.
// The result arrives on the next frame, like any platform callback.
class DesktopShareSheet : public IShareSheet, public Object {
  public:
    using Capture = std::function<PixelImage()>;
    DesktopShareSheet(Capture capture, IClipboard& clipboard, MainThreadDispatcher& dispatcher,
                      std::filesystem::path folder)
        : capture_(std::move(capture)),
          clipboard_(clipboard),
          dispatcher_(dispatcher),
          folder_(std::move(folder)) {}

    void ShareScreenshot(const std::string& text, std::function<void()> onShared,
                         std::function<void(const std::string&)> onError) override;

  private:
    Capture capture_;
    IClipboard& clipboard_;
    MainThreadDispatcher& dispatcher_;
    std::filesystem::path folder_;
    int shared_ = 0;
};

}  // namespace tiravel::sdl
