#pragma once
// Sleeping until the window system has something for the window, on X11, without SDL's full
// event pump before and after every sleep. SDL_WaitEventTimeout pumps twice before it sleeps
// (the window system's queue, input methods, the gamepad hot-plug checks) although the host
// took every event a moment before, and at one wake per display refresh that adds up. Here the
// sleep looks once at what X has queued, then sleeps on its connection. A sleep that ran its
// time with nothing from X needs no pump at all; one that X ended is followed by one pump in
// the host's next round. (Xlib stays out of this header: its macros, Window among them, would
// clash with the game's names.)
#include <SDL.h>

#include <memory>

#include "platform/costs.hpp"

namespace qolt {

class X11Wait {
 public:
  // The wait for the X connection of `window`; nullptr on any other window system (Wayland,
  // the offscreen drivers of the tests), where SDL's own wait is used.
  static std::unique_ptr<X11Wait> open(SDL_Window* window);
  ~X11Wait();
  X11Wait(const X11Wait&) = delete;
  X11Wait& operator=(const X11Wait&) = delete;

  // Sleeps until `duration` has passed or the X connection has something to read; returns at
  // once when an event is already waiting (in SDL's queue or in X's). False when the sleep
  // ran its time and X had nothing: then nothing can have come from the window system.
  bool wait(Nanos duration);

 private:
  struct Connection;
  explicit X11Wait(std::unique_ptr<Connection> c);
  std::unique_ptr<Connection> c_;
};

}  // namespace qolt
