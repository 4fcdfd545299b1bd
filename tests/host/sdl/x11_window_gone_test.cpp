// The window destroyed from outside, as xkill or `xdotool windowclose` do it: the session ends
// as for a close (status 0, the recording ended whole) instead of Xlib's handler of errors
// ending the program. On a virtual X server of its own, skipped where there is none.
#if QOLT_HAVE_SDL
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/recording.hpp"
#include "support/stand_in_program.hpp"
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

TEST(X11WindowGone, AWindowDestroyedFromOutsideEndsTheSessionAsAClose) {
  testing::VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "no Xvfb here";
#ifdef QOLT_LEAK_CHECKS
  __lsan::ScopedDisabler keep;  // D-Bus keeps what SDL's start makes it allocate for life
#endif
  setenv("DISPLAY", display.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TextRecorder recording;
  SdlOptions options;
  options.mute = true;
  options.recorder = &recording;
  std::string error;
  std::unique_ptr<testing::WindowHost> window = testing::WindowHost::open(options, &error, true);
  ASSERT_TRUE(window) << error;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window->window().sdl_window(), &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);

  recording.start(12 * 3600 * MachineTime::second, 1.0);
  Session session(PcConfig{}, RealtimeHost::session_options(), testing::stand_in());
  Display* other = XOpenDisplay(display.name().c_str());
  ASSERT_NE(other, nullptr);
  bool destroyed = false;
  const int status = window->run(session, [&](Session& s) {
    if (!destroyed && s.now() >= 200'000'000) {
      destroyed = true;
      XDestroyWindow(other, info.info.x11.window);
      XSync(other, False);
    }
    if (s.now() > 10 * MachineTime::second) std::abort();  // the close never came
  });
  XCloseDisplay(other);
  window.reset();  // the window's own end, with its window gone, survives too
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(status, 0);
  const std::string text = recording.text();
  ASSERT_FALSE(text.empty());
  const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
  EXPECT_NE(last.find(" end"), std::string::npos) << text;
}

}  // namespace
}  // namespace qolt
#endif
