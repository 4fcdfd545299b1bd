// The page's keyboard: a browser key event (its key and code names and the modifiers held) into
// the PC's key strings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/web/dom_keys.hpp"

namespace qolt {
namespace {

// The key string as hex bytes separated by spaces ("00 48" for the up arrow, "" for nothing).
std::string hex(const std::string& key) {
  std::string text;
  for (unsigned char c : key) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x", c);
    if (!text.empty()) text += ' ';
    text += byte;
  }
  return text;
}

TEST(PageKeys, BrowserKeysGiveThePcKeyStrings) {
  // flags: 4 Shift, 8 Left Ctrl, 16 Right Ctrl, 32 Left Alt, 64 Right Alt, 128 AltGr.
  struct Case {
    const char* key;
    const char* code;
    int flags;
    bool stick;  // Left Ctrl and Left Alt are the keyboard stick's buttons
    const char* expected;
  };
  const Case cases[] = {
      {"a", "KeyA", 0, true, "61"}, {"A", "KeyA", 4, true, "41"}, {" ", "Space", 0, true, "20"},
      {"q", "KeyQ", 0, true, "71"}, {"4", "Digit4", 0, true, "34"},
      {"Enter", "Enter", 0, true, "0d"}, {"Enter", "NumpadEnter", 16, true, "0a"},
      {"Escape", "Escape", 0, true, "1b"}, {"Backspace", "Backspace", 0, true, "08"},
      {"Backspace", "Backspace", 16, true, "7f"}, {"Tab", "Tab", 0, true, "09"}, {"Tab", "Tab", 4, true, "00 0f"},
      {"ArrowUp", "ArrowUp", 0, true, "00 48"}, {"ArrowUp", "ArrowUp", 16, true, "00 8d"},
      {"ArrowUp", "ArrowUp", 64, true, "00 98"}, {"ArrowLeft", "Numpad4", 0, true, "00 4b"},
      {"F1", "F1", 0, true, "00 3b"}, {"F1", "F1", 4, true, "00 54"}, {"F10", "F10", 64, true, "00 71"},
      {"F12", "F12", 0, true, "00 86"}, {"F11", "F11", 0, true, ""},
      // Left Ctrl and Left Alt: stick buttons while the stick is on, modifiers without it.
      {"a", "KeyA", 8, true, "61"}, {"a", "KeyA", 8, false, "01"}, {"a", "KeyA", 16, true, "01"},
      {"6", "Digit6", 8, true, "36"}, {"x", "KeyX", 32, false, "00 2d"}, {"x", "KeyX", 64, true, "00 2d"},
      {"1", "Digit1", 64, true, "00 78"}, {"0", "Digit0", 64, true, "00 81"},
      {"!", "Digit1", 64 + 4, true, "00 78"}, {"^", "Digit6", 16 + 4, true, "1e"}, {"2", "Digit2", 16, true, "00 03"},
      {"[", "BracketLeft", 16, true, "1b"}, {"ф", "KeyA", 16, true, "01"}, {",", "Comma", 16, true, ""},
      // The keypad with Num Lock on, and with Ctrl or Alt (its cursor keys).
      {"4", "Numpad4", 0, true, "34"}, {"4", "Numpad4", 16, true, "00 73"}, {"5", "Numpad5", 64, true, ""},
      {"Clear", "Numpad5", 0, true, ""}, {"+", "NumpadAdd", 0, true, "2b"},
      // Characters beyond ASCII through the PC's character set; AltGr types characters.
      {"é", "KeyE", 0, true, "82"}, {"£", "Digit3", 4, true, "9c"}, {"€", "KeyE", 128, true, ""},
      {"@", "KeyQ", 128, true, "40"}, {"@", "KeyQ", 8 + 64, false, "40"},
      // Keys that give nothing.
      {"Shift", "ShiftLeft", 4, true, ""}, {"Control", "ControlLeft", 8, true, ""}, {"Dead", "BracketLeft", 0, true, ""},
      {"Unidentified", "", 0, true, ""}, {"ab", "KeyA", 0, true, ""},
  };
  for (const Case& c : cases) {
    DomKey k;
    k.key = c.key;
    k.code = c.code;
    k.shift = (c.flags & 4) != 0;
    k.left_ctrl = (c.flags & 8) != 0;
    k.right_ctrl = (c.flags & 16) != 0;
    k.left_alt = (c.flags & 32) != 0;
    k.right_alt = (c.flags & 64) != 0;
    k.alt_graph = (c.flags & 128) != 0;
    EXPECT_EQ(hex(key_for_stroke(stroke_for_dom_key(k), c.stick).key), c.expected)
        << c.key << " " << c.code << " flags " << c.flags << " stick " << c.stick;
  }
}

TEST(PageKeys, StickKeysAreTheMainBlocksArrowsLeftCtrlAltAndZX) {
  DomKey arrow;
  arrow.key = "ArrowLeft";
  arrow.code = "ArrowLeft";
  EXPECT_EQ(stroke_for_dom_key(arrow).name, KeyName::left);
  EXPECT_FALSE(stroke_for_dom_key(arrow).on_keypad);
  arrow.code = "Numpad4";  // the keypad's 4 with Num Lock off: a cursor key, not the stick
  EXPECT_TRUE(stroke_for_dom_key(arrow).on_keypad);
  DomKey ctrl;
  ctrl.key = "Control";
  ctrl.code = "ControlLeft";
  EXPECT_EQ(stroke_for_dom_key(ctrl).name, KeyName::left_ctrl);
  ctrl.code = "ControlRight";
  EXPECT_EQ(stroke_for_dom_key(ctrl).name, KeyName::other);
  DomKey z;
  z.key = "Z";
  z.code = "KeyW";  // a French layout: Z is where W is on a US one
  z.shift = true;
  const KeyStroke k = stroke_for_dom_key(z);
  EXPECT_EQ(k.name, KeyName::character);
  EXPECT_EQ(k.character, U'Z');
  EXPECT_EQ(k.base, 'w');
}

}  // namespace
}  // namespace qolt
