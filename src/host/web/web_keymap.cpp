#include "host/web/web_keymap.hpp"

#include <array>
#include <utility>

#include "host/cp437_table.hpp"

namespace qolt {

namespace {

std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }
std::string chr(int c) { return std::string(1, static_cast<char>(c)); }

// A key without a character, by the browser's name for it: its scan code alone, with Shift,
// with Ctrl and with Alt (0: the combination gives nothing).
struct ScanKey {
  std::string_view name;
  int plain, shift, ctrl, alt;
};

constexpr ScanKey scan_keys[] = {
    {"ArrowUp", 0x48, 0x48, 0x8D, 0x98},     {"ArrowDown", 0x50, 0x50, 0x91, 0xA0},
    {"ArrowLeft", 0x4B, 0x4B, 0x73, 0x9B},   {"ArrowRight", 0x4D, 0x4D, 0x74, 0x9D},
    {"Home", 0x47, 0x47, 0x77, 0x97},        {"End", 0x4F, 0x4F, 0x75, 0x9F},
    {"PageUp", 0x49, 0x49, 0x84, 0x99},      {"PageDown", 0x51, 0x51, 0x76, 0xA1},
    {"Insert", 0x52, 0x52, 0x92, 0xA2},      {"Delete", 0x53, 0x53, 0x93, 0xA3},
    {"F1", 0x3B, 0x54, 0x5E, 0x68},          {"F2", 0x3C, 0x55, 0x5F, 0x69},
    {"F3", 0x3D, 0x56, 0x60, 0x6A},          {"F4", 0x3E, 0x57, 0x61, 0x6B},
    {"F5", 0x3F, 0x58, 0x62, 0x6C},          {"F6", 0x40, 0x59, 0x63, 0x6D},
    {"F7", 0x41, 0x5A, 0x64, 0x6E},          {"F8", 0x42, 0x5B, 0x65, 0x6F},
    {"F9", 0x43, 0x5C, 0x66, 0x70},          {"F10", 0x44, 0x5D, 0x67, 0x71},
    {"F12", 0x86, 0x88, 0x8A, 0x8C},
};

// The cursor key each keypad key doubles as, for Ctrl or Alt with a keypad digit ("" for
// keypad 5, which then gives nothing).
constexpr std::pair<std::string_view, std::string_view> pad_cursor_keys[] = {
    {"Numpad0", "Insert"},   {"Numpad1", "End"},  {"Numpad2", "ArrowDown"}, {"Numpad3", "PageDown"},
    {"Numpad4", "ArrowLeft"}, {"Numpad5", ""},    {"Numpad6", "ArrowRight"}, {"Numpad7", "Home"},
    {"Numpad8", "ArrowUp"},  {"Numpad9", "PageUp"}, {"NumpadDecimal", "Delete"},
};

// Scan codes of the letter keys a..z, which Alt and a letter give.
constexpr std::array<unsigned char, 26> letter_scans = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct Mods {
  bool shift = false, ctrl = false, alt = false;
};

Mods read_mods(const DomKey& k, bool left_mods_on_stick) {
  Mods m;
  m.shift = k.shift;
  // AltGr (on some systems Right Alt with Left Ctrl) types characters: the browser's key
  // already is the character.
  if (k.alt_graph || (k.right_alt && k.left_ctrl)) return m;
  m.ctrl = k.right_ctrl || (!left_mods_on_stick && k.left_ctrl);
  m.alt = k.right_alt || (!left_mods_on_stick && k.left_alt);
  return m;
}

const ScanKey* find_scan_key(std::string_view name) {
  for (const ScanKey& k : scan_keys) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

std::string scan_key(const ScanKey& k, const Mods& m) {
  const int code = m.alt ? k.alt : m.ctrl ? k.ctrl : m.shift ? k.shift : k.plain;
  return code ? scan(code) : std::string{};
}

// The unshifted character of a physical key that Ctrl and Alt combinations are made with
// (the letters, digits and a few signs of the main block), or 0.
char base_of_code(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<char>(code[3] - 'A' + 'a');
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
  if (code == "Minus") return '-';
  if (code == "Equal") return '=';
  if (code == "BracketLeft") return '[';
  if (code == "BracketRight") return ']';
  if (code == "Backslash") return '\\';
  if (code == "Space") return ' ';
  return 0;
}

char lower_ascii(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return static_cast<char>(cp - 'A' + 'a');
  if (cp >= 0x20 && cp < 0x7F) return static_cast<char>(cp);
  return 0;
}

// Alt and a character key (the unshifted character `c`).
std::string alt_key(char c) {
  if (c >= 'a' && c <= 'z') return scan(letter_scans[static_cast<std::size_t>(c - 'a')]);
  if (c >= '1' && c <= '9') return scan(0x78 + (c - '1'));
  if (c == '0') return scan(0x81);
  if (c == '-') return scan(0x82);
  if (c == '=') return scan(0x83);
  return {};
}

// Ctrl and a character key.
std::string ctrl_key(char c) {
  if (c >= 'a' && c <= 'z') return chr(c - 'a' + 1);
  switch (c) {
    case '[': return chr(0x1B);
    case '\\': return chr(0x1C);
    case ']': return chr(0x1D);
    case '6': return chr(0x1E);
    case '-': return chr(0x1F);
    case '2': return scan(0x03);
    case ' ': return chr(' ');
    default: return {};
  }
}

}  // namespace

char32_t single_code_point(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto b = static_cast<unsigned char>(utf8[0]);
  const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || utf8.size() != static_cast<std::size_t>(extra) + 1) return 0;
  char32_t cp = extra == 0 ? b : static_cast<char32_t>(b & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  return cp;
}

unsigned char cp437_for(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < cp437_upper.size(); ++i) {
    if (cp437_upper[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

std::string key_for_dom_key(const DomKey& k, bool left_mods_on_stick) {
  const Mods m = read_mods(k, left_mods_on_stick);
  if (k.key == "Enter") return m.ctrl ? "\n" : "\r";
  if (k.key == "Escape") return "\x1b";
  if (k.key == "Backspace") return m.ctrl ? "\x7f" : "\b";
  if (k.key == "Tab") return m.shift ? scan(0x0F) : "\t";
  if (const ScanKey* s = find_scan_key(k.key)) return scan_key(*s, m);

  const char32_t cp = single_code_point(k.key);
  if (cp == 0) return {};  // a modifier, a dead key, a key the PC keyboard does not have

  if (m.ctrl || m.alt) {
    // The keypad's digits with Ctrl or Alt are its cursor keys, as on the PC.
    for (const auto& [pad, cursor] : pad_cursor_keys) {
      if (k.code != pad) continue;
      const ScanKey* s = cursor.empty() ? nullptr : find_scan_key(cursor);
      return s ? scan_key(*s, Mods{false, m.ctrl, m.alt}) : std::string{};
    }
    // By the character on the key, or else by the key's place (Shift, or a layout without
    // Latin letters, changes the character but not the combination).
    const auto combine = m.alt ? alt_key : ctrl_key;
    if (const char c = lower_ascii(cp)) {
      if (std::string key = combine(c); !key.empty()) return key;
    }
    if (const char c = base_of_code(k.code)) return combine(c);
    return {};
  }
  const unsigned char c = cp437_for(cp);
  return c ? chr(c) : std::string{};
}

}  // namespace qolt
