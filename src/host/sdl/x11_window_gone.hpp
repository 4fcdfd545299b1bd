#pragma once
// The window destroyed from outside (xkill, `xdotool windowclose`, a window manager's destroy):
// X answers every later request about it with an error, and Xlib's own handler of errors ends
// the program for the first one. Here the errors about the window are caught instead, and the
// window counts as closed, so that the session ends as for any close (its recording whole).
// (Xlib stays out of this header, as in x11_wait.hpp.)
#include <SDL.h>

#include <memory>

namespace qolt {

class X11WindowGone {
 public:
  // The watch of `window`'s X errors; nullptr on any other window system.
  static std::unique_ptr<X11WindowGone> open(SDL_Window* window);
  ~X11WindowGone();  // the handler that was there before is back
  X11WindowGone(const X11WindowGone&) = delete;
  X11WindowGone& operator=(const X11WindowGone&) = delete;

  // X said the window is no more.
  bool gone() const;
  // Waits for X's answers to what was sent so far (the window's destruction among them), so
  // that an error about the window comes while it is watched, before SDL hands errors back to
  // Xlib's own handler on its way out.
  void settle();

 private:
  explicit X11WindowGone(void* display) : display_(display) {}
  void* display_;  // Display*
};

}  // namespace qolt
