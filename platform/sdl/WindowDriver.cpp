#include "platform/sdl/WindowDriver.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "platform/DesktopNotifications.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel::sdl {
namespace {

// The longest step one frame may take: after the window was dragged or the machine slept, the game
// moves on by this much rather than jumping.
constexpr double kLongestFrame = 0.25;
// Frames are paced to this rate when the driver gives no vsync.
constexpr double kFrameSeconds = 1.0 / 60.0;
// While idle the loop still wakes this often so behaviours that poll get their update.
constexpr int kIdleWakeMilliseconds = 250;
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, the name of what draws

// Whether the renderer draws through an OpenGL driver that rasterises on the processor (Mesa's llvmpipe,
// softpipe and swrast, what a desktop without a graphics driver or a virtual display has).
bool RasterisesOnTheProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).substr(0, 6) != "opengl") {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string_view driver(reinterpret_cast<const char*>(name));
    return driver.find("llvmpipe") != std::string_view::npos ||
           driver.find("softpipe") != std::string_view::npos ||
           driver.find("swrast") != std::string_view::npos;
}

// SDL's software renderer, its pixels going to the window as they are: left to itself, SDL would copy
// them into a texture of an OpenGL renderer first, which loads the GL libraries for nothing.
void AskForTheSoftwareRenderer() {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

}  // namespace

WindowDriver::WindowDriver(Engine& engine, WindowOptions options)
    : engine_(engine), options_(std::move(options)), libraries_(true) {
    if (!libraries_.ok()) {
        error_ = libraries_.error();
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (options_.renderDriver == "software") {
        AskForTheSoftwareRenderer();
    } else if (!options_.renderDriver.empty()) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, options_.renderDriver.c_str());
    }
    window_ =
        SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         options_.width, options_.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        error_ = SDL_GetError();
        return;
    }
    SDL_SetWindowMinimumSize(window_, 270, 480);
    CreateRenderer();
    if (renderer_ == nullptr) {
        error_ = SDL_GetError();
        return;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        Log::Info("Window {}x{} drawn by the {} renderer", options_.width, options_.height, info.name);
    }
    const Uint32 windowFormat = SDL_GetWindowPixelFormat(window_);
    context_ = std::make_unique<RenderContext>(
        renderer_, windowFormat != SDL_PIXELFORMAT_UNKNOWN ? windowFormat : Uint32{SDL_PIXELFORMAT_ARGB8888});
    audio_ = std::make_unique<SdlAudioOutput>(options_.silentAudio);
    WireServices();
    lastFrameCounter_ = SDL_GetPerformanceCounter();
}

// Without a graphics card SDL's own software renderer is the cheaper way: it writes its frames straight
// into the window, where an OpenGL driver on the processor would take each frame as a texture and draw it
// again.
void WindowDriver::CreateRenderer() {
    const Uint32 flags = options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (renderer_ == nullptr || !options_.renderDriver.empty() || !RasterisesOnTheProcessor(renderer_)) {
        return;
    }
    Log::Info("OpenGL draws on the processor here: the window takes SDL's software renderer");
    SDL_DestroyRenderer(renderer_);
    AskForTheSoftwareRenderer();
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
}

WindowDriver::~WindowDriver() {
    UnwireServices();
    audio_.reset();
    context_.reset();
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

void WindowDriver::WireServices() {
    engine_.audio().SetOutput(*audio_);
    shareSheet_ = std::make_unique<DesktopShareSheet>([this] { return CaptureFrame(); }, desktop_,
                                                      engine_.dispatcher(), options_.picturesFolder);
    PlatformServices& services = engine_.services();
    services.application = &desktop_;
    services.vibration = &desktop_;
    services.clipboard = &desktop_;
    services.urlOpener = &desktop_;
    services.shareSheet = shareSheet_.get();
    DesktopNotifications::Install(engine_).desktopNotifier = NotifyThroughDesktop;
}

void WindowDriver::UnwireServices() {
    if (audio_) {
        engine_.audio().ResetOutput();
    }
    PlatformServices& services = engine_.services();
    const auto release = [](auto*& slot, auto* ours) {
        if (slot == ours) {
            slot = nullptr;
        }
    };
    release(services.application, static_cast<IApplication*>(&desktop_));
    release(services.vibration, static_cast<IVibration*>(&desktop_));
    release(services.clipboard, static_cast<IClipboard*>(&desktop_));
    release(services.urlOpener, static_cast<IUrlOpener*>(&desktop_));
    release(services.shareSheet, static_cast<IShareSheet*>(shareSheet_.get()));
    DesktopNotifications::Uninstall(engine_);
}

Vec2 WindowDriver::OutputSize() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Mouse positions come in window coordinates, which differ from the output's pixels on high-density
// screens; input is mapped with the window's size, drawing with the output's.
Viewport WindowDriver::viewport() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return Viewport::Fit({static_cast<float>(w), static_cast<float>(h)});
}

int WindowDriver::IdleWaitMilliseconds() const {
    int wait = kIdleWakeMilliseconds;
    if (const auto due = engine_.scheduler().NextDue()) {
        const double seconds = ToSeconds(*due - engine_.clock().nowMicros());
        wait = std::clamp(static_cast<int>(seconds * 1000), 0, wait);
    }
    if (engine_.dispatcher().HasPending()) {
        wait = 0;
    }
    return wait;
}

void WindowDriver::ReportPause(bool paused) {
    if (IRealtimeClient* realtime = engine_.services().realtime) {
        realtime->SetPaused(paused);
    }
}

void WindowDriver::CollectInput(bool mayWait) {
    input_.clear();
    SDL_Event event;
    const Viewport view = viewport();
    const auto handle = [&](const SDL_Event& e) {
        const InputTranslator::Result result = translator_.Translate(e, view, input_);
        quit_ = quit_ || result.quit;
        redraw_ = redraw_ || result.redraw;
        screenshotRequested_ = screenshotRequested_ || result.screenshot;
        if (result.paused) {
            ReportPause(*result.paused);
        }
    };
    if (mayWait && options_.fixedFrameSeconds == 0) {
        const int wait = IdleWaitMilliseconds();
        if (wait > 0 && SDL_WaitEventTimeout(&event, wait) != 0) {
            handle(event);
        }
    }
    while (SDL_PollEvent(&event) != 0) {
        handle(event);
    }
}

double WindowDriver::NextFrameSeconds() {
    const std::uint64_t now = SDL_GetPerformanceCounter();
    const double real =
        static_cast<double>(now - lastFrameCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
    lastFrameCounter_ = now;
    if (options_.fixedFrameSeconds > 0) {
        return options_.fixedFrameSeconds;
    }
    return std::min(real, kLongestFrame);
}

bool WindowDriver::Frame() {
    if (!ok()) {
        return false;
    }
    const std::uint64_t frameStart = SDL_GetPerformanceCounter();
    const bool idle = !redraw_ && lastFrameUnchanged_;
    CollectInput(idle);
    engine_.Step(NextFrameSeconds(), input_);
    const std::uint64_t signature = SceneRenderer::Signature(engine_);
    if (redraw_ || signature != lastSignature_ || !input_.empty()) {
        lastSignature_ = signature;
        redraw_ = false;
        context_->Draw(engine_, OutputSize(), engine_.time());
        Present();
        lastFrameUnchanged_ = false;
    } else {
        ++framesSkipped_;
        lastFrameUnchanged_ = true;
    }
    if (screenshotRequested_) {
        screenshotRequested_ = false;
        const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        SaveScreenshot(options_.picturesFolder / ("screenshot-" + std::to_string(stamp) + ".png"));
    }
    // Without vsync (or with a driver that ignores it) frames are paced so the loop never spins.
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
    if (options_.fixedFrameSeconds == 0 && spent < kFrameSeconds) {
        SDL_Delay(static_cast<Uint32>((kFrameSeconds - spent) * 1000));
    }
    return !quit_ && !desktop_.quitRequested();
}

void WindowDriver::Run() {
    while (Frame()) {
    }
}

void WindowDriver::Present() {
    SDL_RenderPresent(renderer_);
    ++framesDrawn_;
}

PixelImage WindowDriver::CaptureFrame() {
    const Vec2 size = OutputSize();
    context_->Draw(engine_, size, engine_.time());
    return context_->ReadPixels(size);
}

bool WindowDriver::SaveScreenshot(const std::filesystem::path& file) {
    if (!ok()) {
        return false;
    }
    const bool saved = SavePng(CaptureFrame(), file);
    Present();
    if (saved) {
        Log::Info("Screenshot saved as {}", file.string());
    }
    return saved;
}

}  // namespace tiravel::sdl
