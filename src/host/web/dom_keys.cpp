/*
 * Translates one browser key event into a KeyStroke, keeping no state between events. Flags and
 * modifiers are copied first, so they are set whichever way the function leaves. The key is then
 * looked for as a left modifier, a named key, a keypad digit and last a plain character, and the
 * first match decides.
 */
#include "host/web/dom_keys.hpp"

#include <string_view>
#include <utility>

namespace qolt {

namespace {

// Keys without a character, by the browser's name for them.
constexpr std::pair<std::string_view, KeyName> named_keys[] = {
    {"Enter", KeyName::enter},        {"Escape", KeyName::escape},       {"Backspace", KeyName::backspace},
    {"Tab", KeyName::tab},            {"ArrowUp", KeyName::up},          {"ArrowDown", KeyName::down},
    {"ArrowLeft", KeyName::left},     {"ArrowRight", KeyName::right},    {"Home", KeyName::home},
    {"End", KeyName::end},            {"PageUp", KeyName::page_up},      {"PageDown", KeyName::page_down},
    {"Insert", KeyName::insert},      {"Delete", KeyName::delete_key},   {"F1", KeyName::f1},
    {"F2", KeyName::f2},              {"F3", KeyName::f3},               {"F4", KeyName::f4},
    {"F5", KeyName::f5},              {"F6", KeyName::f6},               {"F7", KeyName::f7},
    {"F8", KeyName::f8},              {"F9", KeyName::f9},               {"F10", KeyName::f10},
    {"F11", KeyName::f11},            {"F12", KeyName::f12},             {"Clear", KeyName::keypad_blank},
    {"Pause", KeyName::pause},
};

// The keypad's digit keys by their physical names, while they type their digit.
constexpr std::pair<std::string_view, KeyName> keypad_digits[] = {
    {"Numpad0", KeyName::keypad_0}, {"Numpad1", KeyName::keypad_1}, {"Numpad2", KeyName::keypad_2},
    {"Numpad3", KeyName::keypad_3}, {"Numpad4", KeyName::keypad_4}, {"Numpad5", KeyName::keypad_5},
    {"Numpad6", KeyName::keypad_6}, {"Numpad7", KeyName::keypad_7}, {"Numpad8", KeyName::keypad_8},
    {"Numpad9", KeyName::keypad_9}, {"NumpadDecimal", KeyName::keypad_period},
};

// The unshifted character of a physical key of the main block on a US layout, or 0.
char base_of_code(std::string_view code) {
  // The length is tested first, so code[3] exists when it is read. "KeyQ" gives 'q'.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<char>(code[3] - 'A' + 'a');
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
  if (code == "Minus") return '-';
  if (code == "Equal") return '=';
  if (code == "BracketLeft") return '[';
  if (code == "BracketRight") return ']';
  if (code == "Backslash") return '\\';
  if (code == "Space") return ' ';
  // Other keys, such as "Semicolon", have no base; the character typed is all that identifies
  // them.
  return 0;
}

}  // namespace

KeyStroke stroke_for_dom_key(const DomKey& d) {
  KeyStroke k;
  k.down = d.down;
  k.repeat = d.repeat;
  k.mods.shift = d.shift;
  k.mods.left_ctrl = d.left_ctrl;
  k.mods.right_ctrl = d.right_ctrl;
  k.mods.left_alt = d.left_alt;
  k.mods.right_alt = d.right_alt;
  k.mods.alt_graph = d.alt_graph;
  k.on_keypad = std::string_view(d.code).substr(0, 6) == "Numpad";
  // Matched by code, since the browser's key is "Control" for both sides. The right one matches
  // nothing below and shows only in the modifiers.
  if (d.code == "ControlLeft") {
    k.name = KeyName::left_ctrl;
    return k;
  }
  if (d.code == "AltLeft") {
    k.name = KeyName::left_alt;
    return k;
  }
  // Comes before the keypad digits so that the key's meaning wins over its place: with Num Lock
  // off, Numpad8 arrives as "ArrowUp" and becomes up, with on_keypad still set.
  for (const auto& [name, key] : named_keys) {
    if (d.key == name) {
      k.name = key;
      return k;
    }
  }
  const DecodedChar c = decode_utf8(d.key);
  // Only a key that is exactly one character passes: "é" is two bytes and decodes to length 2,
  // while "Shift" decodes to length 1 out of 5.
  if (c.length == 0 || c.length != d.key.size()) return k;  // a modifier, a dead key, a key the PC keyboard lacks
  k.text = d.key;
  // The name comes from the physical key and the text from the layout, so a NumpadDecimal that
  // types "," is still keypad_period.
  for (const auto& [code, key] : keypad_digits) {
    if (d.code == code) {
      k.name = key;
      return k;
    }
  }
  k.name = KeyName::character;
  k.character = c.code_point;
  // Character and base can differ: Shift with Digit1 on a US layout gives '!' and '1', and KeyQ on
  // a French one gives 'a' and 'q'.
  k.base = base_of_code(d.code);
  return k;
}

}  // namespace qolt
