#pragma once

#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace tiravel::sdl {

// The still part of the picture: what the first objects of the draw order put on the screen (the
// background included), kept in a texture of the output's size. A frame shows it while those objects draw
// exactly as they did and draws only the objects after them. The layer ends before the first object that
// changed within the last few frames (and never inside a clipped list); it grows again once the objects
// after it have kept still that long. Each drawn object is known by a signature of how it is drawn.
class StillLayer {
  public:
    enum class Pass {
        Whole,    // draw every object
        Reuse,    // show the layer, then draw the objects after it
        Rebuild,  // draw only the objects the layer is to hold, into its texture
    };

    // The texture takes the output's pixel format, so showing it is a plain copy.
    StillLayer(SDL_Renderer* renderer, std::uint32_t outputFormat)
        : renderer_(renderer), format_(outputFormat) {}
    ~StillLayer();
    StillLayer(const StillLayer&) = delete;
    StillLayer& operator=(const StillLayer&) = delete;

    // Keeps the texture the size of the output; a new size starts the layer afresh.
    void Fit(int width, int height);
    bool CanReuse() const { return held_ > 0; }

    void BeginPass(Pass pass);
    // The next object in draw order: whether this pass draws it. A Reuse pass shows the layer just before
    // the first object the layer does not hold.
    bool Visit(std::uint64_t signature, bool clipOpen);
    // False when a Reuse pass found the layer out of date: the frame must then be drawn whole.
    bool EndPass();

    // After a frame: whether the layer should now hold a different part of the draw order; if so, draw it
    // with a Rebuild pass into texture().
    bool WantsRebuild();
    SDL_Texture* texture() const { return texture_; }
    // Objects the layer holds.
    std::size_t length() const { return held_; }

  private:
    // Frames an object must keep still before the layer takes it in.
    static constexpr std::uint32_t kStillFrames = 10;

    void ShowIfCurrent(bool clipOpen);
    void CountStillFrames();
    std::size_t StillLength() const;

    SDL_Renderer* renderer_;
    std::uint32_t format_;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;

    std::size_t held_ = 0;         // objects the texture holds
    std::uint64_t heldAfter_ = 0;  // the running signature after them
    std::size_t target_ = 0;       // objects a Rebuild pass draws

    Pass pass_ = Pass::Whole;
    std::size_t index_ = 0;
    std::uint64_t running_ = 0;
    bool stale_ = false;

    // Of the last complete frame, by draw position: the running signature after each object, whether no
    // clip was open when it was drawn, and for how many frames its running signature has held.
    std::vector<std::uint64_t> runningAfter_;
    std::vector<bool> unclipped_;
    std::vector<std::uint64_t> previousRunning_;
    std::vector<std::uint32_t> stillFrames_;
};

}  // namespace tiravel::sdl
