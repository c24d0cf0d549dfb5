#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>

struct SDL_Renderer;
struct SDL_Texture;

namespace tiravel::sdl {

// Copies of pictures at exactly the pixel size they are drawn at. Scaling a picture in every frame is the
// costliest thing the software renderer does; a picture drawn again at a size it was drawn at in an earlier
// frame (a pawn, a panel, a dice face, a ring pulsing through the same few sizes) is scaled once into a copy
// of that size, which later frames copy unscaled. A size seen only once (a window growing as it opens) is
// never copied. Copies and sizes not drawn for a while are forgotten.
class SizedCopies {
  public:
    // Paints the picture into the current target, which is `width` x `height` and transparent.
    using Paint = std::function<void()>;

    explicit SizedCopies(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SizedCopies();
    SizedCopies(const SizedCopies&) = delete;
    SizedCopies& operator=(const SizedCopies&) = delete;

    // The copy of `source` drawn as `style` at `width` x `height`, or nullptr the first frame it is asked
    // for (then draw the picture itself).
    SDL_Texture* Get(SDL_Texture* source, int style, int width, int height, const Paint& paint);
    void EndFrame();
    // Releases the copies of a picture that is going.
    void Forget(SDL_Texture* source);

  private:
    using Key = std::tuple<SDL_Texture*, int, int, int>;
    struct Copy {
        SDL_Texture* texture = nullptr;
        std::uint64_t lastFrame = 0;
    };
    // Frames a copy may stay undrawn before it goes.
    static constexpr std::uint64_t kKeptFrames = 120;

    SDL_Texture* Make(int width, int height, const Paint& paint) const;

    SDL_Renderer* renderer_;
    std::map<Key, Copy> copies_;
    std::uint64_t frame_ = 1;
};

}  // namespace tiravel::sdl
