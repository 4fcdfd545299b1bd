/*
 * Turns each call of the keyboard callback into the keys the PC gets, often none. Ctrl, Alt and
 * AltGr events just update the held flags; another key's press becomes a KeyStroke built from
 * those flags, the modifier bits and the character, and key_for_stroke maps it. A character
 * without a key code takes the shorter way through keys_for_text. Since the flags live from call
 * to call, events must arrive in order, with the releases of the modifiers among them.
 */
#include "libretro/frontend_keys.hpp"

#include <libretro.h>

#include <utility>

namespace qolt {

namespace {

struct NamedKey {
  unsigned code;
  KeyName name;
};

// Both Enter keys share one name; the keypad flag set after the lookup tells them apart. The
// lookup does not stop at a match, so a code listed twice would take its last name.
constexpr NamedKey named_keys[] = {
    {RETROK_RETURN, KeyName::enter},     {RETROK_KP_ENTER, KeyName::enter},  {RETROK_ESCAPE, KeyName::escape},
    {RETROK_BACKSPACE, KeyName::backspace}, {RETROK_TAB, KeyName::tab},      {RETROK_UP, KeyName::up},
    {RETROK_DOWN, KeyName::down},        {RETROK_LEFT, KeyName::left},       {RETROK_RIGHT, KeyName::right},
    {RETROK_HOME, KeyName::home},        {RETROK_END, KeyName::end},         {RETROK_PAGEUP, KeyName::page_up},
    {RETROK_PAGEDOWN, KeyName::page_down}, {RETROK_INSERT, KeyName::insert}, {RETROK_DELETE, KeyName::delete_key},
    {RETROK_F1, KeyName::f1},   {RETROK_F2, KeyName::f2},   {RETROK_F3, KeyName::f3},   {RETROK_F4, KeyName::f4},
    {RETROK_F5, KeyName::f5},   {RETROK_F6, KeyName::f6},   {RETROK_F7, KeyName::f7},   {RETROK_F8, KeyName::f8},
    {RETROK_F9, KeyName::f9},   {RETROK_F10, KeyName::f10}, {RETROK_F11, KeyName::f11}, {RETROK_F12, KeyName::f12},
    {RETROK_PAUSE, KeyName::pause},
};

// The keypad's keys 0..9 and its point: their digit with Num Lock on, else the cursor key each
// doubles as (5 is blank).
constexpr KeyName keypad_cursor[] = {KeyName::insert, KeyName::end,  KeyName::down,      KeyName::page_down,
                                     KeyName::left,   KeyName::keypad_blank, KeyName::right, KeyName::home,
                                     KeyName::up,     KeyName::page_up, KeyName::delete_key};

// U+00E9 takes the second branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give
// 0xA9. A value from 0x110000 up gives an empty string.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace

std::vector<std::string> FrontendKeyboard::event(bool down, unsigned keycode, std::uint32_t character,
                                                 std::uint16_t modifiers) {
  switch (keycode) {
    // Handled before releases are dropped further down: a modifier whose release went unseen would
    // stay held for the keys after it.
    case RETROK_LCTRL: left_ctrl_ = down; return {};
    case RETROK_RCTRL: right_ctrl_ = down; return {};
    case RETROK_LALT: left_alt_ = down; return {};
    case RETROK_RALT: right_alt_ = down; return {};
    case RETROK_MODE: alt_graph_ = down; return {};
    default: break;
  }
  // Control codes, such as the 0x01 that Ctrl+A may bring, and DEL are not text, and 0 means that
  // no character came.
  const bool typed = character >= 0x20 && character != 0x7F && character < 0x110000;
  // A character that comes without a key (the second of two a key typed, a composed one).
  if (keycode == RETROK_UNKNOWN) {
    if (!down || !typed) return {};
    return keys_for_text(utf8(static_cast<char32_t>(character)));
  }
  if (!down) return {};
  KeyStroke k;
  k.down = true;
  k.mods.shift = (modifiers & RETROKMOD_SHIFT) != 0;
  k.mods.caps_lock = (modifiers & RETROKMOD_CAPSLOCK) != 0;
  k.mods.left_ctrl = left_ctrl_;
  k.mods.right_ctrl = right_ctrl_;
  k.mods.left_alt = left_alt_;
  k.mods.right_alt = right_alt_;
  k.mods.alt_graph = alt_graph_;
  // A frontend that sends no key events for the modifiers themselves: its Ctrl and Alt as the left ones.
  if ((modifiers & RETROKMOD_CTRL) && !left_ctrl_ && !right_ctrl_) k.mods.left_ctrl = true;
  // AltGr is checked as well, so that a frontend reporting it as Alt does not add a left Alt that
  // nobody pressed.
  if ((modifiers & RETROKMOD_ALT) && !left_alt_ && !right_alt_ && !alt_graph_) k.mods.left_alt = true;
  // With Ctrl or Alt held the stroke goes on without text, and the key itself has to decide what
  // the PC gets.
  if (typed && !k.mods.alt() && !k.mods.left_ctrl && !k.mods.right_ctrl) k.text = utf8(static_cast<char32_t>(character));

  // The codes of 0 to 9 and the point follow one another, so `i` is the digit itself and 10 for
  // the point.
  if (keycode >= RETROK_KP0 && keycode <= RETROK_KP_PERIOD) {
    const unsigned i = keycode - RETROK_KP0;
    k.on_keypad = true;
    // This needs KeyName to list keypad_0 to the point in the same order. Key 7 is keypad_0 + 7
    // with Num Lock on and keypad_cursor[7], home, with it off.
    k.name = (modifiers & RETROKMOD_NUMLOCK) ? static_cast<KeyName>(static_cast<unsigned>(KeyName::keypad_0) + i)
                                              : keypad_cursor[i];
    // The range test rests on KeyName keeping the cursor keys together from up to delete_key.
    if (k.name == KeyName::keypad_blank || (k.name >= KeyName::up && k.name <= KeyName::delete_key)) {
      k.text.clear();
    } else if (k.text.empty() && !k.mods.alt() && !k.mods.left_ctrl && !k.mods.right_ctrl) {
      k.text = i < 10 ? std::string(1, static_cast<char>('0' + i)) : ".";  // a frontend that tells no character
    }
  } else if (keycode >= RETROK_KP_DIVIDE && keycode <= RETROK_KP_PLUS) {
    constexpr char signs[] = {'/', '*', '-', '+'};
    k.on_keypad = true;
    k.name = KeyName::character;
    // The four sign keys have consecutive codes in the order of `signs`.
    k.character = static_cast<char32_t>(signs[keycode - RETROK_KP_DIVIDE]);
  } else if (keycode >= 0x20 && keycode < 0x7F) {
    k.name = KeyName::character;
    // In this range libretro's key codes are the ASCII characters, letters in lower case.
    k.character = static_cast<char32_t>(keycode);
    k.base = static_cast<char>(keycode);
    // A frontend that tells no character: the key's own, as Shift and Caps Lock make it.
    if (!typed && k.text.empty() && !k.mods.alt() && !k.mods.left_ctrl && !k.mods.right_ctrl) {
      const bool letter = keycode >= 'a' && keycode <= 'z';
      // Shift and Caps Lock cancel each other: 'a' (0x61) with one of them gives 'A' (0x41), with
      // both 'a' again.
      k.text = std::string(1, static_cast<char>(letter && k.mods.shift != k.mods.caps_lock ? keycode - 0x20 : keycode));
    }
  } else {
    for (const NamedKey& n : named_keys) {
      if (n.code == keycode) k.name = n.name;
    }
    k.on_keypad = keycode == RETROK_KP_ENTER;
    k.text.clear();
  }
  // A key without a name here has no counterpart to press, so it is dropped.
  if (k.name == KeyName::other) return {};
  KeyPress press = key_for_stroke(k, false);
  if (press.key.empty()) return {};
  return {std::move(press.key)};
}

}  // namespace qolt
