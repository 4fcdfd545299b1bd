/*
 * Turns an SDL key event into a KeyStroke. Press, repeat and modifiers are filled in first, so
 * they hold for every stroke, releases included. The keycode then goes through the named keys, the
 * keypad digits and the keypad operators, and the first match returns. What is left becomes a
 * character if its keycode is one; otherwise the stroke goes back with its name as KeyStroke's
 * default left it.
 */
#include "host/sdl/sdl_keys.hpp"

#include <utility>

namespace qolt {

namespace {

constexpr std::pair<SDL_Keycode, KeyName> named_keys[] = {
    {SDLK_RETURN, KeyName::enter},       {SDLK_KP_ENTER, KeyName::enter},     {SDLK_ESCAPE, KeyName::escape},
    {SDLK_BACKSPACE, KeyName::backspace}, {SDLK_TAB, KeyName::tab},           {SDLK_UP, KeyName::up},
    {SDLK_DOWN, KeyName::down},          {SDLK_LEFT, KeyName::left},          {SDLK_RIGHT, KeyName::right},
    {SDLK_HOME, KeyName::home},          {SDLK_END, KeyName::end},            {SDLK_PAGEUP, KeyName::page_up},
    {SDLK_PAGEDOWN, KeyName::page_down}, {SDLK_INSERT, KeyName::insert},      {SDLK_DELETE, KeyName::delete_key},
    {SDLK_F1, KeyName::f1},              {SDLK_F2, KeyName::f2},              {SDLK_F3, KeyName::f3},
    {SDLK_F4, KeyName::f4},              {SDLK_F5, KeyName::f5},              {SDLK_F6, KeyName::f6},
    {SDLK_F7, KeyName::f7},              {SDLK_F8, KeyName::f8},              {SDLK_F9, KeyName::f9},
    {SDLK_F10, KeyName::f10},            {SDLK_F11, KeyName::f11},            {SDLK_F12, KeyName::f12},
    {SDLK_LCTRL, KeyName::left_ctrl},    {SDLK_LALT, KeyName::left_alt},      {SDLK_PAUSE, KeyName::pause},
};

// The keypad's digit keys: the digit with Num Lock on, the cursor key they double as with it off.
struct KeypadKey {
  SDL_Keycode key;
  KeyName digit, cursor;
};
constexpr KeypadKey keypad_keys[] = {
    {SDLK_KP_0, KeyName::keypad_0, KeyName::insert},     {SDLK_KP_1, KeyName::keypad_1, KeyName::end},
    {SDLK_KP_2, KeyName::keypad_2, KeyName::down},       {SDLK_KP_3, KeyName::keypad_3, KeyName::page_down},
    {SDLK_KP_4, KeyName::keypad_4, KeyName::left},       {SDLK_KP_5, KeyName::keypad_5, KeyName::keypad_blank},
    {SDLK_KP_6, KeyName::keypad_6, KeyName::right},      {SDLK_KP_7, KeyName::keypad_7, KeyName::home},
    {SDLK_KP_8, KeyName::keypad_8, KeyName::up},         {SDLK_KP_9, KeyName::keypad_9, KeyName::page_up},
    {SDLK_KP_PERIOD, KeyName::keypad_period, KeyName::delete_key},
};

// The keypad's operator keys, which always type their character.
constexpr std::pair<SDL_Keycode, char> keypad_operators[] = {
    {SDLK_KP_DIVIDE, '/'}, {SDLK_KP_MULTIPLY, '*'}, {SDLK_KP_MINUS, '-'}, {SDLK_KP_PLUS, '+'}};

// The character of a physical key of the main block on a US layout.
char base_of_scancode(SDL_Scancode s) {
  // SDL numbers the letter keys in alphabetical order, so the distance from A gives the letter: C
  // is two on, hence 'c'.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<char>('a' + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return static_cast<char>('1' + (s - SDL_SCANCODE_1));
  switch (s) {
    // SDL numbers 0 after 9, so it needs its own case: counted on from '1' it would come out as
    // ':'.
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_SPACE: return ' ';
    default: return 0;
  }
}

}  // namespace

KeyStroke stroke_for_sdl_key(const SDL_KeyboardEvent& e) {
  KeyStroke k;
  k.down = e.type == SDL_KEYDOWN;
  k.repeat = e.repeat != 0;
  const Uint16 mod = e.keysym.mod;
  k.mods.shift = (mod & KMOD_SHIFT) != 0;
  k.mods.left_ctrl = (mod & KMOD_LCTRL) != 0;
  k.mods.right_ctrl = (mod & KMOD_RCTRL) != 0;
  k.mods.left_alt = (mod & KMOD_LALT) != 0;
  k.mods.right_alt = (mod & KMOD_RALT) != 0;
  k.mods.alt_graph = (mod & KMOD_MODE) != 0;
  k.mods.caps_lock = (mod & KMOD_CAPS) != 0;
  const SDL_Keycode key = e.keysym.sym;
  // SDL's keypad codes run unbroken from divide to period with Enter among them, so this flag
  // tells keypad Enter from the main one, which has the same name.
  k.on_keypad = key >= SDLK_KP_DIVIDE && key <= SDLK_KP_PERIOD;
  for (const auto& [sdl, name] : named_keys) {
    if (sdl == key) {
      k.name = name;
      return k;
    }
  }
  for (const KeypadKey& p : keypad_keys) {
    if (p.key != key) continue;
    // Shift turns the keypad the other way, as on the PC.
    const bool digits = ((mod & KMOD_NUM) != 0) != k.mods.shift;
    // With Num Lock on and Shift held, keypad 7 gives home; with Num Lock off, Shift brings back
    // keypad_7.
    k.name = digits ? p.digit : p.cursor;
    return k;
  }
  for (const auto& [sdl, c] : keypad_operators) {
    if (sdl == key) {
      k.name = KeyName::character;
      k.character = static_cast<char32_t>(c);
      return k;
    }
  }
  // Keys without a character, such as right Ctrl, have SDL's high scancode bit in their keycode
  // and so fall above this range.
  if (key >= 0x20 && key < 0x110000 && key != SDLK_DELETE) {
    k.name = KeyName::character;
    k.character = static_cast<char32_t>(key);
    // The character follows the user's layout, the base the key's position: on a French layout the
    // key right of Tab gives character 'a' and base 'q'.
    k.base = base_of_scancode(e.keysym.scancode);
  }
  return k;
}

}  // namespace qolt
