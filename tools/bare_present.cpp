// The least a window of the game has to do: a 320x200 picture streamed into a texture and
// shown 60 times a second, stretched to the game's window (960x720 at scale 3 with the 4:3
// stretch). tools/cpu_compare.sh runs it beside the game to compare their CPU use.
//
//   bare_present [--seconds N] [--renderer NAME] [--cpu-scale] [--scale N] [--no-aspect]
//
// --renderer picks SDL's render driver ("software", "opengl", ...; default: SDL's own choice).
// --cpu-scale blows the picture up on the CPU (nearest pixel) into a streaming texture of the
// window's size, shown without scaling: the way the game draws on a display without a
// graphics card.
// Build: g++ -O2 bare_present.cpp $(sdl2-config --cflags --libs)
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  double seconds = 0;  // 0: until the window is closed
  int scale = 3;
  bool aspect = true;
  bool cpu_scale = false;
  const char* renderer_name = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--renderer") && i + 1 < argc) renderer_name = argv[++i];
    else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) scale = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--no-aspect")) aspect = false;
    else if (!std::strcmp(argv[i], "--cpu-scale")) cpu_scale = true;
    else {
      std::fprintf(stderr, "usage: bare_present [--seconds N] [--renderer NAME] [--cpu-scale] [--scale N] [--no-aspect]\n");
      return 2;
    }
  }
  if (scale < 1) scale = 1;
  if (renderer_name) SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer_name);
  // The software renderer draws straight into the window system's framebuffer (as the game's
  // window does), not through yet another renderer behind the window surface.
  if (renderer_name && !std::strcmp(renderer_name, "software")) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_present: %s\n", SDL_GetError());
    return 1;
  }
  const int w = 320, h = 200;
  const int window_w = w * scale, window_h = (aspect ? 240 : 200) * scale;
  SDL_Window* window = SDL_CreateWindow("bare_present", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_w,
                                        window_h, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  const int tw = cpu_scale ? window_w : w, th = cpu_scale ? window_h : h;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, tw, th) : nullptr;
  if (!texture) {
    std::fprintf(stderr, "bare_present: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  std::fprintf(stderr, "bare_present: renderer %s%s, window %dx%d\n", info.name, cpu_scale ? " (CPU scaling)" : "",
               window_w, window_h);
  std::vector<int> from_x(static_cast<std::size_t>(tw)), from_y(static_cast<std::size_t>(th));
  for (int x = 0; x < tw; ++x) from_x[static_cast<std::size_t>(x)] = x * w / tw;
  for (int y = 0; y < th; ++y) from_y[static_cast<std::size_t>(y)] = y * h / th;

  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
  const std::uint64_t freq = SDL_GetPerformanceFrequency();
  const std::uint64_t period = freq / 60;
  const std::uint64_t start = SDL_GetPerformanceCounter();
  std::uint64_t next = start;
  long frames = 0;
  for (bool running = true; running;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) running = false;
    }
    // A picture that changes every frame, as play does.
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const auto v = static_cast<std::uint32_t>((x + y + frames) & 0xFF);
        pixels[static_cast<std::size_t>(y * w + x)] = 0xFF000000u | (v << 16) | ((v ^ 0x55u) << 8) | (255u - v);
      }
    }
    if (cpu_scale) {
      void* texels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(texture, nullptr, &texels, &pitch) == 0) {
        for (int y = 0; y < th; ++y) {
          auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + y * pitch);
          const std::uint32_t* src = &pixels[static_cast<std::size_t>(from_y[static_cast<std::size_t>(y)] * w)];
          for (int x = 0; x < tw; ++x) row[x] = src[from_x[static_cast<std::size_t>(x)]];
        }
        SDL_UnlockTexture(texture);
      }
    } else {
      SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    SDL_Rect dst{0, 0, ow, oh};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
    ++frames;
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (seconds > 0 && static_cast<double>(now - start) / static_cast<double>(freq) >= seconds) break;
    next += period;
    if (next > now) {
      SDL_Delay(static_cast<Uint32>((next - now) * 1000 / freq));
    } else {
      next = now;  // late: start the rhythm again rather than racing
    }
  }
  const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(freq);
  std::fprintf(stderr, "bare_present: %ld frames in %.1f s (%.1f a second)\n", frames, elapsed,
               static_cast<double>(frames) / elapsed);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
