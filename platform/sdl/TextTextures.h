#pragma once

#include <map>
#include <string>
#include <tuple>

#include "platform/Text.h"
#include "platform/sdl/FontLibrary.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace tiravel::sdl {

// Labels rendered to textures, in white (the renderer tints them), each kept while it is shown.
// A label that does not fit its box wraps at the box's width and, if it is still too tall, gets smaller.
class TextTextures {
  public:
    struct Label {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
    };
    struct Request {
        std::string text;
        int pixelSize = 0;
        bool bold = false;
        int boxWidth = 0;
        int boxHeight = 0;
        TextAlignment alignment = TextAlignment::Center;
        auto Key() const { return std::tie(text, pixelSize, bold, boxWidth, boxHeight, alignment); }
        friend bool operator<(const Request& a, const Request& b) { return a.Key() < b.Key(); }
    };

    TextTextures(SDL_Renderer* renderer, const FontLibrary& fonts) : renderer_(renderer), fonts_(fonts) {}
    ~TextTextures();
    TextTextures(const TextTextures&) = delete;
    TextTextures& operator=(const TextTextures&) = delete;

    // Nothing for empty text or without a font.
    const Label* Get(const Request& request);
    // Ends a frame: labels not shown for a while are released.
    void EndFrame();
    std::size_t size() const { return labels_.size(); }

  private:
    struct Held {
        Label label;
        std::uint64_t lastFrame = 0;
    };
    Label Render(const Request& request) const;

    SDL_Renderer* renderer_;
    const FontLibrary& fonts_;
    std::map<Request, Held> labels_;
    std::uint64_t frame_ = 0;
};

}  // namespace tiravel::sdl
