#pragma once
// The window's keyboard in the host-neutral form: an SDL key event as a KeyStroke.
#include <SDL_events.h>

#include "host/pc_keyboard.hpp"

namespace qolt {

KeyStroke stroke_for_sdl_key(const SDL_KeyboardEvent& e);

}  // namespace qolt
