#include "host/sdl/x11_window_manager.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <string>

namespace qolt {

bool x11_without_window_manager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return false;
  Display* display = info.info.x11.display;
  // Every window manager owns the selection WM_S<screen> while it runs (ICCCM 2.8).
  const std::string name = "WM_S" + std::to_string(DefaultScreen(display));
  const Atom selection = XInternAtom(display, name.c_str(), False);
  return XGetSelectionOwner(display, selection) == None;
}

}  // namespace qolt
