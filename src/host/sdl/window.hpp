#pragma once
// The window that shows the emulated screen: the picture scaled crisply into the window with
// black bars, at 4:3 like a monitor of the day or with square pixels. With a graphics card it
// draws through SDL's accelerated renderer; without one (a virtual display, a remote desktop,
// a machine without drivers) the CPU scales the changed rows straight into the window's
// framebuffer, and no graphics library is loaded at all.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/pacing.hpp"
#include "host/picture.hpp"
#include "host/scaler.hpp"
#include "host/sdl/sdl_host.hpp"
#include "platform/costs.hpp"

namespace qolt {

// Whether a window on this video driver should draw through a graphics card: where there is
// one to draw with (a render node of the kernel's graphics drivers), or the player asked for a
// renderer by name (SDL_RENDER_DRIVER). Asking a graphics library instead would load it, and
// without a card it stays loaded: some 70 MiB and a dozen threads of a software rasteriser.
bool window_wants_gpu(const char* video_driver);

class Window {
 public:
  // Opens the window (title "QOLT") at `options.scale` times the frame, smaller when that does
  // not fit the display. Returns nullptr with SDL's reason in `error`.
  static std::unique_ptr<Window> open(const SdlOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the picture: `changed` are its rows that changed since the last one shown, `whole`
  // draws the whole window again. False when the window is hidden or minimised.
  bool present(const Picture& picture, RowBand changed, bool whole);
  // The renderer's textures were lost: they are filled again at the next picture.
  void textures_lost();
  void toggle_fullscreen();
  // The display the window is on changed: its refresh rate may be another.
  void update_refresh();

  Uint32 id() const { return SDL_GetWindowID(window_); }
  // One refresh of the display the window is on.
  Nanos refresh_period() const { return refresh_period_; }
  SDL_Window* sdl_window() const { return window_; }
  int scale() const { return scale_; }
  // The picture is scaled on the CPU straight into the window's framebuffer.
  bool scales_on_cpu() const { return renderer_ == nullptr; }

 private:
  Window() = default;
  bool open_renderer();
  bool present_on_gpu(const Picture& picture, RowBand changed, bool whole);
  bool present_on_cpu(const Picture& picture, RowBand changed, bool whole);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // none when scaling on the CPU
  SDL_Texture* texture_ = nullptr;    // the picture, one texel per pixel
  int texture_w_ = 0, texture_h_ = 0;
  SDL_Texture* blown_up_ = nullptr;   // the picture at a whole multiple of its size
  int blown_w_ = 0, blown_h_ = 0;
  PictureScaler scaler_;
  SDL_Surface* staging_ = nullptr;    // for a framebuffer that is not 32-bit XRGB
  int surface_w_ = 0, surface_h_ = 0;
  bool aspect_ = true;
  int scale_ = 1;
  Nanos refresh_period_ = usual_refresh_period;
  // With no window manager to grant full screen: the window covers the display itself, and
  // this is where it was.
  bool covering_ = false;
  SDL_Rect windowed_{};
};

}  // namespace qolt
