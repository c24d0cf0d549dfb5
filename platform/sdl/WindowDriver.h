#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/sdl/DesktopServices.h"
#include "platform/sdl/InputTranslator.h"
#include "platform/sdl/RenderContext.h"
#include "platform/sdl/SdlAudioOutput.h"
#include "platform/sdl/SdlLibraries.h"

struct SDL_Window;
struct SDL_Renderer;

namespace tiravel {
class Engine;
}

namespace tiravel::sdl {

struct WindowOptions {
    std::string title = "Tiravel";
    // A portrait window, half the reference layout; the player may resize it.
    int width = 540;
    int height = 960;
    // SDL's render driver by name ("software", "opengl"); empty lets SDL choose the best, except that
    // an OpenGL that draws on the processor gives way to the software renderer.
    std::string renderDriver;
    bool vsync = true;
    // Sound through the dummy driver (tests).
    bool silentAudio = false;
    // Game seconds each frame advances instead of the real frame time; 0 uses the real time. Tests use
    // it to play fast and repeatably; the game logic is the same either way.
    double fixedFrameSeconds = 0;
    // Where the desktop share sheet saves screenshots.
    std::filesystem::path picturesFolder;
};

// The game in a window: SDL2 window and renderer, the frame loop, input, sound and the desktop services.
// Each frame: the window's events become the engine's input, the engine steps by the frame's time, and
// the scene is drawn when it changed. While nothing changes the loop sleeps until an event or the next
// timer is due, instead of spinning.
class WindowDriver {
  public:
    WindowDriver(Engine& engine, WindowOptions options);
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    bool ok() const { return context_ != nullptr; }
    const std::string& error() const { return error_; }

    // One frame; false once the window was closed or the game asked to quit.
    bool Frame();
    // Frames until then.
    void Run();

    // Draws the current state and saves it as a PNG; false when it could not.
    bool SaveScreenshot(const std::filesystem::path& file);
    PixelImage CaptureFrame();

    Viewport viewport() const;
    Vec2 ToWindow(Vec2 layout) const { return viewport().ToWindow(layout); }
    RenderContext& context() { return *context_; }
    SDL_Window* window() const { return window_; }
    SdlAudioOutput& audio() { return *audio_; }
    DesktopServices& desktop() { return desktop_; }
    // Frames drawn and frames skipped because nothing changed, since the window opened.
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    std::uint64_t framesSkipped() const { return framesSkipped_; }

  private:
    void CreateRenderer();
    void CollectInput(bool mayWait);
    // The window's trip to the background and back, told to the realtime service.
    void ReportPause(bool paused);
    double NextFrameSeconds();
    int IdleWaitMilliseconds() const;
    Vec2 OutputSize() const;
    void Present();
    void WireServices();
    void UnwireServices();

    Engine& engine_;
    WindowOptions options_;
    SdlLibraries libraries_;
    std::string error_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<RenderContext> context_;
    std::unique_ptr<SdlAudioOutput> audio_;
    DesktopServices desktop_;
    std::unique_ptr<DesktopShareSheet> shareSheet_;
    InputTranslator translator_;
    std::vector<InputEvent> input_;
    bool quit_ = false;
    bool redraw_ = true;
    bool screenshotRequested_ = false;
    bool lastFrameUnchanged_ = false;
    std::uint64_t lastSignature_ = 0;
    std::uint64_t lastFrameCounter_ = 0;
    std::uint64_t framesDrawn_ = 0;
    std::uint64_t framesSkipped_ = 0;
};

}  // namespace tiravel::sdl
