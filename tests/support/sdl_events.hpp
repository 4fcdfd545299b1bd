#pragma once
// Keyboard events for tests of the window host, pushed into SDL's queue as the system would
// send them. For test files built with SDL only.
#include <SDL.h>
#include <gtest/gtest.h>

namespace qolt::testing {

inline void push_key(SDL_EventType type, SDL_Keycode key, SDL_Scancode code, Uint16 mod = 0, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

inline void push_text(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// A character key as the system sends it: the press, its text, the release.
inline void type_key(SDL_Keycode key, SDL_Scancode code, const char* text) {
  push_key(SDL_KEYDOWN, key, code);
  push_text(text);
  push_key(SDL_KEYUP, key, code);
}

// A gamepad made by SDL itself, standing in for a real one: attached and opened.
inline void attach_virtual_pad(int& index, SDL_Joystick*& pad) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  pad = SDL_JoystickOpen(index);
  ASSERT_TRUE(pad) << SDL_GetError();
}

}  // namespace qolt::testing
