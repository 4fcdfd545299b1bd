// The window's sleep on X11: it lasts its time when X has nothing, ends as soon as X has
// something for the window, and does not sleep at all over an event already waiting. Runs on
// a virtual X server of its own (Xvfb), and is skipped where there is none.
#if QOLT_HAVE_SDL
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "host/sdl/host_clock.hpp"
#include "host/sdl/x11_wait.hpp"
#include "support/virtual_display.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define QOLT_LEAK_CHECKS 1
#endif
#endif

namespace qolt {
namespace {

using testing::VirtualDisplay;

#ifdef QOLT_LEAK_CHECKS
using LeaksKeptForLife = __lsan::ScopedDisabler;
#else
struct LeaksKeptForLife {
  LeaksKeptForLife() {}  // a user-provided constructor: no warning that it is unused
};
#endif

constexpr Nanos ms = 1'000'000;

Nanos timed_wait(X11Wait& w, Nanos duration, bool* stirred) {
  const Nanos start = real_now();
  *stirred = w.wait(duration);
  return real_now() - start;
}

TEST(X11Wait, SleepsItsTimeEndsWhenXHasSomethingAndNeverSleepsOverAWaitingEvent) {
  VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "no Xvfb here";
  setenv("DISPLAY", display.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  SDL_Window* window = nullptr;
  {
    // SDL's start on X opens D-Bus, which keeps what it allocates for the life of the process.
    LeaksKeptForLife kept;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("x11 wait", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
  }
  ASSERT_NE(window, nullptr) << SDL_GetError();
  std::unique_ptr<X11Wait> wait = X11Wait::open(window);
  ASSERT_TRUE(wait);
  // What mapping the window brings, taken in.
  for (int i = 0; i < 20; ++i) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Delay(10);
  }
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  bool stirred = true;
  const Nanos quiet = timed_wait(*wait, 60 * ms, &stirred);
  EXPECT_FALSE(stirred);
  EXPECT_GE(quiet, 60 * ms);
  EXPECT_LT(quiet, 1000 * ms);

  // A message to the window from another client, 50 ms into a sleep of 5 s.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
  const ::Window target = info.info.x11.window;
  std::thread sender([&display, target] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Display* other = XOpenDisplay(display.name().c_str());
    if (!other) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(other, "QOLT_TEST", False);
    e.xclient.format = 32;
    XSendEvent(other, target, False, NoEventMask, &e);
    XFlush(other);
    XCloseDisplay(other);
  });
  const Nanos woken = timed_wait(*wait, 5000 * ms, &stirred);
  sender.join();
  EXPECT_TRUE(stirred);
  EXPECT_GE(woken, 40 * ms);
  EXPECT_LT(woken, 2000 * ms);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  // An event already in SDL's queue: no sleep.
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
  const Nanos queued = timed_wait(*wait, 5000 * ms, &stirred);
  EXPECT_TRUE(stirred);
  EXPECT_LT(queued, 1000 * ms);

  wait.reset();
  SDL_DestroyWindow(window);
  SDL_Quit();
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace qolt
#endif
