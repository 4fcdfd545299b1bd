#include "host/sdl/window.hpp"
#include "host/sdl/x11_window_manager.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace qolt {

namespace {

// Whether the renderer draws without a graphics card: SDL's own software renderer, or OpenGL
// on one of the software rasterisers.
bool renders_in_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_SOFTWARE) || std::strcmp(info.name, "software") == 0) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string) return false;
  const unsigned char* name = get_string(0x1F01);  // the GL renderer's name
  if (!name) return false;
  const std::string n(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "GDI Generic"}) {
    if (n.find(soft) != std::string::npos) return true;
  }
  return false;
}

// A render node of the kernel's graphics drivers that this user may open.
bool has_render_node() {
  for (int n = 128; n < 136; ++n) {
    const std::string node = "/dev/dri/renderD" + std::to_string(n);
    if (access(node.c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

}  // namespace

bool window_wants_gpu(const char* video_driver) {
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (asked && *asked) return std::strcmp(asked, "software") != 0;
  const char* software_gl = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software_gl && *software_gl && std::strcmp(software_gl, "0") != 0) return false;
  if (!video_driver) return false;
  const std::string d = video_driver;
  if (d == "dummy" || d == "offscreen" || d == "evdev") return false;
  if (d == "x11" || d == "wayland" || d == "kmsdrm") return has_render_node();
  return true;  // the other systems' window drivers draw through their own graphics stack
}

std::unique_ptr<Window> Window::open(const SdlOptions& options, std::string* error) {
  std::unique_ptr<Window> w(new Window());
  w->aspect_ = options.aspect;
  const int fh = frame_height(options.aspect);
  int scale = options.scale < 1 ? 1 : options.scale;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const int asked = scale;
    while (scale > 1 && (frame_width * scale > usable.w || fh * scale > usable.h)) --scale;
    if (scale != asked && !options.fullscreen) {
      std::fprintf(stderr, "qolt: a window at --scale %d does not fit on the display; using --scale %d\n", asked,
                   scale);
    }
  }
  w->scale_ = scale;
  // A window to start in full screen is made hidden and shown once it is (a window manager then
  // maps it full screen at once; with none, it covers the display itself).
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_HIDDEN;
  w->window_ = SDL_CreateWindow("QOLT", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, frame_width * scale,
                                fh * scale, flags);
  if (!w->window_) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  if (options.fullscreen) {
    w->toggle_fullscreen();
    SDL_ShowWindow(w->window_);
  }
  if (window_wants_gpu(SDL_GetCurrentVideoDriver())) w->open_renderer();
  if (!w->renderer_) {
    // Without a graphics card the cheapest way is the window system's framebuffer itself, with
    // the CPU scaling the picture into it (not through OpenGL once more, which SDL would do for
    // the window's framebuffer unless told not to).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(w->window_)) {
      if (error) *error = SDL_GetError();
      return nullptr;
    }
  }
  SDL_SetWindowMinimumSize(w->window_, frame_width, fh);
  if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  w->update_refresh();
  // Black until the first picture arrives.
  if (w->renderer_) {
    SDL_SetRenderDrawColor(w->renderer_, 0, 0, 0, 255);
    SDL_RenderClear(w->renderer_);
    SDL_RenderPresent(w->renderer_);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(w->window_)) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(w->window_);
  }
  return w;
}

Window::~Window() {
  if (blown_up_) SDL_DestroyTexture(blown_up_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (staging_) SDL_FreeSurface(staging_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

void Window::update_refresh() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  int hz = 60;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 30) {
    hz = mode.refresh_rate > 240 ? 240 : mode.refresh_rate;
  }
  refresh_period_ = 1'000'000'000 / hz;
}

bool Window::open_renderer() {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ && renders_in_software(renderer_)) {
    // A graphics library that draws on the CPU after all: the framebuffer is cheaper.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  return renderer_ != nullptr;
}

void Window::textures_lost() {
  texture_w_ = texture_h_ = 0;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (blown_up_) SDL_DestroyTexture(blown_up_);
  blown_up_ = nullptr;
  blown_w_ = blown_h_ = 0;
}

void Window::toggle_fullscreen() {
  if (x11_without_window_manager(window_)) {
    // Nobody grants full screen: the window itself covers the display, without its border,
    // and goes back to its place and size after.
    if (!covering_) {
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      SDL_Rect display{};
      if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) return;
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
    } else {
      SDL_SetWindowBordered(window_, SDL_TRUE);
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    covering_ = !covering_;
    SDL_ShowCursor(covering_ ? SDL_DISABLE : SDL_ENABLE);
    return;
  }
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

namespace {
// A texture of the given size and use, made anew when the size changed.
bool fit_texture(SDL_Renderer* renderer, SDL_Texture*& texture, int& tw, int& th, int w, int h, int access,
                 SDL_ScaleMode scaling) {
  if (texture && tw == w && th == h) return true;
  if (texture) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, access, w, h);
  tw = texture ? w : 0;
  th = texture ? h : 0;
  if (texture) SDL_SetTextureScaleMode(texture, scaling);
  return texture != nullptr;
}
}  // namespace

bool Window::present_on_gpu(const Picture& picture, RowBand changed, bool whole) {
  const int pw = picture.width();
  const int ph = picture.height();
  const bool fresh = texture_w_ != pw || texture_h_ != ph;
  if (!fit_texture(renderer_, texture_, texture_w_, texture_h_, pw, ph, SDL_TEXTUREACCESS_STREAMING,
                   SDL_ScaleModeNearest)) {
    return false;
  }
  if (fresh) changed = {0, ph};
  if (!changed.empty()) {
    const SDL_Rect rows{0, changed.first, pw, changed.last - changed.first};
    SDL_UpdateTexture(texture_, &rows, picture.row(changed.first), pw * static_cast<int>(sizeof(std::uint32_t)));
  }
  (void)whole;  // the renderer draws the whole window every time
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const PictureRect r = picture_rect(ow, oh, aspect_);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (dst.w > 0 && dst.h > 0) {
    const bool whole_multiple = dst.w % pw == 0 && dst.h % ph == 0;
    if (whole_multiple || !SDL_RenderTargetSupported(renderer_)) {
      SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    } else {
      // Not a whole multiple (the 4:3 stretch, a resized window): blow the picture up by
      // whole multiples first, with hard pixel edges, and bring that to the window's size
      // smoothly. Every pixel then keeps its sharp block and only the seams between blocks are
      // blended, instead of some rows and columns coming out thicker than others.
      const int bw = pw * ((dst.w + pw - 1) / pw);
      const int bh = ph * ((dst.h + ph - 1) / ph);
      if (fit_texture(renderer_, blown_up_, blown_w_, blown_h_, bw, bh, SDL_TEXTUREACCESS_TARGET,
                      SDL_ScaleModeLinear)) {
        SDL_SetRenderTarget(renderer_, blown_up_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, blown_up_, nullptr, &dst);
      } else {
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
      }
    }
  }
  SDL_RenderPresent(renderer_);
  return true;
}

bool Window::present_on_cpu(const Picture& picture, RowBand changed, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (!surface) return false;
  if (surface->w != surface_w_ || surface->h != surface_h_) whole = true;  // resized
  surface_w_ = surface->w;
  surface_h_ = surface->h;
  const PictureRect dst = picture_rect(surface->w, surface->h, aspect_);
  if (dst.w <= 0 || dst.h <= 0) return false;
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    scaler_.forget();
  }
  const int pw = picture.width();
  const int ph = picture.height();
  RowBand band;
  const Uint32 format = surface->format->format;
  if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const int pitch = surface->pitch / 4;
    auto* at = static_cast<std::uint32_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(dst.y) * pitch + dst.x;
    band = scaler_.scale(picture.pixels(), pw, ph, at, pitch, dst.w, dst.h, changed.first, changed.last);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    // Another pixel layout: scale into a 32-bit picture and let SDL convert it.
    if (!staging_ || staging_->w != dst.w || staging_->h != dst.h) {
      if (staging_) SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, dst.w, dst.h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging_) return false;
      scaler_.forget();
    }
    band = scaler_.scale(picture.pixels(), pw, ph, static_cast<std::uint32_t*>(staging_->pixels),
                         staging_->pitch / 4, dst.w, dst.h, changed.first, changed.last);
    SDL_Rect from{0, band.first, dst.w, band.last - band.first};
    SDL_Rect to{dst.x, dst.y + band.first, dst.w, band.last - band.first};
    if (!band.empty()) SDL_BlitSurface(staging_, &from, surface, &to);
  }
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (!band.empty()) {
    const SDL_Rect rows{dst.x, dst.y + band.first, dst.w, band.last - band.first};
    SDL_UpdateWindowSurfaceRects(window_, &rows, 1);
  }
  return true;
}

bool Window::present(const Picture& picture, RowBand changed, bool whole) {
  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return false;
  if (picture.width() <= 0) return false;
  return renderer_ ? present_on_gpu(picture, changed, whole) : present_on_cpu(picture, changed, whole);
}

}  // namespace qolt
