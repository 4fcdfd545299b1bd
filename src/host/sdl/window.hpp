#pragma once
// The window that shows the emulated screen: the picture through the current palette, scaled
// crisply into the window with black bars, at 4:3 like a monitor of the day or with square
// pixels.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/scaler.hpp"
#include "host/sdl/sdl_host.hpp"
#include "platform/costs.hpp"
#include "platform/screen.hpp"

namespace qolt {

// Where the picture goes in a drawable area of `width` x `height` pixels: as large as fits at
// the frame's shape, centred. The frame is 320x240 units at 4:3 or 320x200 with square pixels;
// every screen mode fills the same frame, as it filled the same monitor.
SDL_Rect picture_rect(int width, int height, bool aspect);

class Window {
 public:
  // Opens the window (title "QOLT") at `options.scale` times the frame, smaller when that does
  // not fit the display. Returns nullptr with SDL's reason in `error`.
  static std::unique_ptr<Window> open(const SdlOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the screen when its picture or palette changed since the last time, or the window
  // needs drawing again. Returns whether a picture was shown.
  bool present(const Screen& screen);
  // The window must be drawn again (it was resized, uncovered, or its textures were lost).
  void invalidate(bool textures_lost = false);
  void toggle_fullscreen();
  // The display the window is on changed: its refresh rate may be another.
  void update_refresh();

  Uint32 id() const { return SDL_GetWindowID(window_); }
  // One refresh of the display the window is on.
  Nanos refresh_period() const { return refresh_period_; }
  SDL_Window* sdl_window() const { return window_; }
  int scale() const { return scale_; }
  // The picture is scaled on the CPU straight into the window's framebuffer (there is no
  // graphics card to do it: only SDL's software renderer or a software OpenGL).
  bool scales_on_cpu() const { return cpu_scaling_; }

 private:
  Window() = default;
  bool convert(const Screen& screen);
  void draw_on_gpu(const SDL_Rect& dst, bool changed);
  bool present_on_cpu(bool changed, bool whole_window);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // none when scaling on the CPU
  bool cpu_scaling_ = false;
  std::vector<std::uint32_t> picture_;  // the screen through the palette, one pixel each
  int picture_w_ = 0, picture_h_ = 0;
  int changed_from_ = 0, changed_to_ = 0;  // the rows of the picture that changed last
  SDL_Texture* texture_ = nullptr;   // the picture, one texel per pixel
  int texture_w_ = 0, texture_h_ = 0;
  SDL_Texture* blown_up_ = nullptr;  // the picture at a whole multiple of its size
  int blown_w_ = 0, blown_h_ = 0;
  PictureScaler scaler_;
  SDL_Surface* staging_ = nullptr;  // for a framebuffer that is not 32-bit XRGB
  int surface_w_ = 0, surface_h_ = 0;
  bool aspect_ = true;
  int scale_ = 1;
  bool dirty_ = true;
  bool uploaded_ = false;
  ScreenMode last_mode_ = ScreenMode::text;
  std::uint64_t last_generation_ = 0;
  Palette last_palette_{};
  Nanos refresh_period_ = 16'666'667;
};

}  // namespace qolt
