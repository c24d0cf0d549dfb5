/*
 * Carries out the phone-style services on a desktop through SDL. When an SDL call fails, its error
 * text goes to the log. Sharing ties the parts together: ShareScreenshot captures a picture,
 * writes it with SavePng, puts the text and the file path on the clipboard, and posts one of its
 * two callbacks through the dispatcher.
 */
#include "platform/sdl/DesktopServices.h"

#include <SDL2/SDL.h>

#include <chrono>

#include "platform/Log.h"
#include "platform/sdl/RenderContext.h"

namespace tiravel::sdl {

void DesktopServices::Vibrate() {
    Log::Info("Vibration: this desktop has no motor, nothing buzzes");
}

void DesktopServices::SetText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        Log::Warn("Clipboard not set: {}", SDL_GetError());
    }
}

std::string DesktopServices::GetText() const {
    if (!SDL_HasClipboardText()) {
        return {};
    }
    // SDL hands this buffer over to the caller, so it is copied and then released with SDL_free.
    // The null test matters because a std::string cannot be built from a null pointer.
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}

bool DesktopServices::OpenUrl(const std::string& address) {
    // Only web addresses: an address from a server or a setting must not start a program of its choice.
    if (!IsWebAddress(address)) {
        Log::Warn("Not opened (not a web address): {}", address);
        return false;
    }
    if (SDL_OpenURL(address.c_str()) != 0) {
        Log::Warn("Address not opened: {}", SDL_GetError());
        return false;
    }
    Log::Info("Opened {}", address);
    return true;
}

void DesktopShareSheet::ShareScreenshot(const std::string& text, std::function<void()> onShared,
                                        std::function<void(const std::string&)> onError) {
    const PixelImage picture = capture_();
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The counter keeps two shares within one second apart: at second 1000 they become
    // tiravel-1000-1.png and tiravel-1000-2.png.
    const std::filesystem::path file =
        folder_ / ("tiravel-" + std::to_string(stamp) + "-" + std::to_string(++shared_) + ".png");
    if (!SavePng(picture, file)) {
        dispatcher_.Post(*this, [onError = std::move(onError)] {
            // Calling an empty std::function throws, so a caller may pass none.
            if (onError) {
                onError("the screenshot could not be saved");
            }
        });
        return;
    }
    clipboard_.SetText(text + "\n" + file.string());
    Log::Info("Screenshot saved as {}; the share text is on the clipboard", file.string());
    dispatcher_.Post(*this, [onShared = std::move(onShared)] {
        if (onShared) {
            onShared();
        }
    });
}

}  // namespace tiravel::sdl
