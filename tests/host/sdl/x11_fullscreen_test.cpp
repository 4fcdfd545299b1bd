// Full screen on an X display with no window manager, where nobody grants SDL's request for it:
// the window covers the display itself, the picture fills what the window really is, and the
// window goes back to its size after. On a virtual X server of its own, skipped where there is
// none.
#if QOLT_HAVE_SDL
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "host/sdl/x11_window_manager.hpp"
#include "support/virtual_display.hpp"
#include "support/window_host.hpp"

// Last: Xlib's macros (None, Status…) would clash with the game's names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define QOLT_LEAK_CHECKS 1
#endif
#endif

namespace qolt {
namespace {

// The X window's own size, as the X server has it, and the window surface SDL draws into,
// once X has told SDL of the change: "WxH drawn WxH".
std::string sizes(SDL_Window* sdl, const SDL_SysWMinfo& info) {
  for (int i = 0; i < 50; ++i) {
    SDL_PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::Window root;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth);
  const SDL_Surface* surface = SDL_GetWindowSurface(sdl);
  return std::to_string(w) + "x" + std::to_string(h) + " drawn " +
         (surface ? std::to_string(surface->w) + "x" + std::to_string(surface->h) : "none");
}

// A window of 320x240 on a 640x480 display of its own with no window manager, started in full
// screen or not; toggled twice, each size seen is checked.
void toggle_twice(bool start_full, const char* first, const char* second, const char* third) {
  testing::VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "no Xvfb here";
#ifdef QOLT_LEAK_CHECKS
  __lsan::ScopedDisabler keep;  // D-Bus keeps what SDL's start makes it allocate for life
#endif
  setenv("DISPLAY", display.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlOptions options;
  options.mute = true;
  options.scale = 1;
  options.fullscreen = start_full;
  std::string error;
  std::unique_ptr<testing::WindowHost> host = testing::WindowHost::open(options, &error, true);
  ASSERT_TRUE(host) << error;
  SDL_Window* sdl = host->window().sdl_window();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(sdl, &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  EXPECT_TRUE(x11_without_window_manager(sdl));
  EXPECT_EQ(sizes(sdl, info), first);
  host->window().toggle_fullscreen();
  EXPECT_EQ(sizes(sdl, info), second);
  host->window().toggle_fullscreen();
  EXPECT_EQ(sizes(sdl, info), third);
  host.reset();
  unsetenv("SDL_VIDEODRIVER");
}

TEST(X11FullScreen, WithoutAWindowManagerTheWindowCoversTheDisplayAndComesBack) {
  toggle_twice(false, "320x240 drawn 320x240", "640x480 drawn 640x480", "320x240 drawn 320x240");
}

// Started in full screen: it covers the display from the first picture, and goes back to the
// window's own size.
TEST(X11FullScreen, StartedInFullScreenWithoutAWindowManagerItCoversTheDisplay) {
  toggle_twice(true, "640x480 drawn 640x480", "320x240 drawn 320x240", "640x480 drawn 640x480");
}

}  // namespace
}  // namespace qolt
#endif
