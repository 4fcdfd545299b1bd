#include "host/sdl/window.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace qolt {

namespace {
constexpr int frame_width = 320;
int frame_height(bool aspect) { return aspect ? 240 : 200; }

// A 6-bit level of the palette as an 8-bit one: 0 stays 0 and 63 becomes 255.
Uint32 level8(std::uint8_t v) { return static_cast<Uint32>((v << 2) | (v >> 4)); }

// Whether the renderer draws without a graphics card: SDL's own software renderer, or OpenGL
// on one of the software rasterisers (as on a virtual display or a machine without drivers).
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

}  // namespace

SDL_Rect picture_rect(int width, int height, bool aspect) {
  const int fw = frame_width;
  const int fh = frame_height(aspect);
  SDL_Rect r{0, 0, width, height};
  if (width <= 0 || height <= 0) return SDL_Rect{0, 0, 0, 0};
  if (static_cast<long>(width) * fh <= static_cast<long>(height) * fw) {
    r.h = static_cast<int>((static_cast<long>(width) * fh + fw / 2) / fw);
  } else {
    r.w = static_cast<int>((static_cast<long>(height) * fw + fh / 2) / fh);
  }
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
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
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow("QOLT", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, frame_width * scale,
                                fh * scale, flags);
  if (!w->window_) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
  if (w->renderer_ && renders_in_software(w->renderer_)) {
    SDL_DestroyRenderer(w->renderer_);
    w->renderer_ = nullptr;
  }
  if (!w->renderer_) {
    // Without a graphics card the cheapest way is the window system's framebuffer itself, with
    // the CPU scaling the picture into it (not through OpenGL once more).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w->cpu_scaling_ = true;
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

void Window::invalidate(bool textures_lost) {
  dirty_ = true;
  if (textures_lost) {
    // Their contents are gone: fill them again.
    uploaded_ = false;
    texture_w_ = texture_h_ = 0;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
}

void Window::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  dirty_ = true;
}

bool Window::convert(const Screen& screen) {
  const ScreenMode mode = screen.mode();
  if (uploaded_ && mode == last_mode_ && screen.generation() == last_generation_ && screen.palette() == last_palette_) {
    return false;
  }
  IndexedImage snapshot;
  const std::uint8_t* pixels = screen.pixel_data();
  int w = Screen::width;
  int h = Screen::height;
  if (mode != ScreenMode::graphics256) {
    snapshot = screen.snapshot();
    pixels = snapshot.pixels.data();
    w = snapshot.width;
    h = snapshot.height;
  }
  std::array<std::uint32_t, 256> colours{};
  const Palette& palette = screen.palette();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb6& c = palette[i];
    colours[i] = 0xFF000000u | (level8(c.r) << 16) | (level8(c.g) << 8) | level8(c.b);
  }
  const bool same_size = w == picture_w_ && h == picture_h_;
  picture_w_ = w;
  picture_h_ = h;
  picture_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // Note which rows changed: mostly only a few do (a pulsing colour, a figure moving).
  changed_from_ = h;
  changed_to_ = 0;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(y) * w;
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = colours[in[x]];
    std::uint32_t* out = picture_.data() + static_cast<std::ptrdiff_t>(y) * w;
    if (same_size && std::memcmp(out, row.data(), row.size() * sizeof(std::uint32_t)) == 0) continue;
    std::memcpy(out, row.data(), row.size() * sizeof(std::uint32_t));
    changed_from_ = std::min(changed_from_, y);
    changed_to_ = y + 1;
  }
  last_mode_ = mode;
  last_generation_ = screen.generation();
  last_palette_ = palette;
  uploaded_ = true;
  return changed_to_ > changed_from_;  // false: drawn again, but the same picture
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

void Window::draw_on_gpu(const SDL_Rect& dst, bool changed) {
  const bool resized = texture_w_ != picture_w_ || texture_h_ != picture_h_;
  if (!fit_texture(renderer_, texture_, texture_w_, texture_h_, picture_w_, picture_h_, SDL_TEXTUREACCESS_STREAMING,
                   SDL_ScaleModeNearest)) {
    return;
  }
  if (changed || resized) {
    SDL_UpdateTexture(texture_, nullptr, picture_.data(), picture_w_ * static_cast<int>(sizeof(std::uint32_t)));
  }
  const bool whole = dst.w % picture_w_ == 0 && dst.h % picture_h_ == 0;
  if (whole || !SDL_RenderTargetSupported(renderer_)) {
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    return;
  }
  // Not a whole multiple (the 4:3 stretch, a resized window): blow the picture up by whole
  // multiples first, with hard pixel edges, and bring that to the window's size smoothly.
  // Every pixel then keeps its sharp block and only the seams between blocks are blended,
  // instead of some rows and columns coming out thicker than others.
  const int bw = picture_w_ * ((dst.w + picture_w_ - 1) / picture_w_);
  const int bh = picture_h_ * ((dst.h + picture_h_ - 1) / picture_h_);
  if (!fit_texture(renderer_, blown_up_, blown_w_, blown_h_, bw, bh, SDL_TEXTUREACCESS_TARGET, SDL_ScaleModeLinear)) {
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    return;
  }
  SDL_SetRenderTarget(renderer_, blown_up_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderCopy(renderer_, blown_up_, nullptr, &dst);
}

bool Window::present_on_cpu(bool changed, bool whole_window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (!surface) return false;
  if (surface->w != surface_w_ || surface->h != surface_h_) whole_window = true;  // resized
  surface_w_ = surface->w;
  surface_h_ = surface->h;
  const SDL_Rect dst = picture_rect(surface->w, surface->h, aspect_);
  if (dst.w <= 0 || dst.h <= 0) return false;
  if (whole_window) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (whole_window) scaler_.forget();
  RowBand band;
  if (changed || whole_window) {
    const Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
      const int pitch = surface->pitch / 4;
      auto* at = static_cast<std::uint32_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(dst.y) * pitch + dst.x;
      band = scaler_.scale(picture_.data(), picture_w_, picture_h_, at, pitch, dst.w, dst.h, changed_from_,
                           changed_to_);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      // Another pixel layout: scale into a 32-bit picture and let SDL convert it.
      if (!staging_ || staging_->w != dst.w || staging_->h != dst.h) {
        if (staging_) SDL_FreeSurface(staging_);
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, dst.w, dst.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!staging_) return false;
        scaler_.forget();
      }
      band = scaler_.scale(picture_.data(), picture_w_, picture_h_, static_cast<std::uint32_t*>(staging_->pixels),
                           staging_->pitch / 4, dst.w, dst.h, changed_from_, changed_to_);
      SDL_Rect from{0, band.first, dst.w, band.last - band.first};
      SDL_Rect to{dst.x, dst.y + band.first, dst.w, band.last - band.first};
      if (!band.empty()) SDL_BlitSurface(staging_, &from, surface, &to);
    }
  }
  if (whole_window) {
    SDL_UpdateWindowSurface(window_);
  } else if (!band.empty()) {
    const SDL_Rect rows{dst.x, dst.y + band.first, dst.w, band.last - band.first};
    SDL_UpdateWindowSurfaceRects(window_, &rows, 1);
  }
  return true;
}

bool Window::present(const Screen& screen) {
  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return false;
  const bool changed = convert(screen);
  if (!changed && !dirty_) return false;
  const bool whole_window = dirty_;
  dirty_ = false;
  if (picture_w_ <= 0) return false;
  if (cpu_scaling_) return present_on_cpu(changed, whole_window);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const SDL_Rect dst = picture_rect(ow, oh, aspect_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (dst.w > 0 && dst.h > 0) draw_on_gpu(dst, changed);
  SDL_RenderPresent(renderer_);
  return true;
}

}  // namespace qolt
