#pragma once
// Whether a window manager runs on the window's X display. Full screen is a request to the
// window manager (SDL asks for it through _NET_WM_STATE); with none there, nobody grants it,
// while SDL takes the window for full screen all the same. (Xlib stays out of this header, as
// in x11_wait.hpp.)
#include <SDL.h>

namespace qolt {

// True when `window` is on X11 and no window manager holds the screen's WM_Sn selection.
bool x11_without_window_manager(SDL_Window* window);

}  // namespace qolt
