#include "host/sdl/x11_window_gone.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace qolt {

namespace {

// Xlib's handler of errors is one for the whole program, so what it needs is kept here: the
// window watched, whether it is gone, and the handler to hand every other error to.
XID watched = 0;
std::atomic<bool> window_gone{false};
int (*before)(Display*, XErrorEvent*) = nullptr;

int on_x_error(Display* display, XErrorEvent* e) {
  const bool about_it = e->resourceid == watched;
  if (about_it && (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch)) {
    window_gone = true;
    return 0;
  }
  return before ? before(display, e) : 0;
}

}  // namespace

std::unique_ptr<X11WindowGone> X11WindowGone::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) {
    return nullptr;
  }
  watched = info.info.x11.window;
  window_gone = false;
  before = XSetErrorHandler(on_x_error);
  return std::unique_ptr<X11WindowGone>(new X11WindowGone(info.info.x11.display));
}

X11WindowGone::~X11WindowGone() {
  XSetErrorHandler(before);
  before = nullptr;
  watched = 0;
}

bool X11WindowGone::gone() const { return window_gone; }

void X11WindowGone::settle() { XSync(static_cast<Display*>(display_), False); }

}  // namespace qolt
