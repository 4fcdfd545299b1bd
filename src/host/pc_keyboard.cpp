#include "host/pc_keyboard.hpp"

#include <array>

#include "host/cp437_table.hpp"

namespace qolt {

namespace {

std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }
std::string chr(int c) { return std::string(1, static_cast<char>(c)); }

// A key without a character: its scan code alone, with Shift, with Ctrl and with Alt
// (0: the combination gives nothing).
struct ScanKey {
  KeyName name;
  int plain, shift, ctrl, alt;
};

constexpr ScanKey scan_keys[] = {
    {KeyName::up, 0x48, 0x48, 0x8D, 0x98},     {KeyName::down, 0x50, 0x50, 0x91, 0xA0},
    {KeyName::left, 0x4B, 0x4B, 0x73, 0x9B},   {KeyName::right, 0x4D, 0x4D, 0x74, 0x9D},
    {KeyName::home, 0x47, 0x47, 0x77, 0x97},   {KeyName::end, 0x4F, 0x4F, 0x75, 0x9F},
    {KeyName::page_up, 0x49, 0x49, 0x84, 0x99}, {KeyName::page_down, 0x51, 0x51, 0x76, 0xA1},
    {KeyName::insert, 0x52, 0x52, 0x92, 0xA2}, {KeyName::delete_key, 0x53, 0x53, 0x93, 0xA3},
    {KeyName::f1, 0x3B, 0x54, 0x5E, 0x68},     {KeyName::f2, 0x3C, 0x55, 0x5F, 0x69},
    {KeyName::f3, 0x3D, 0x56, 0x60, 0x6A},     {KeyName::f4, 0x3E, 0x57, 0x61, 0x6B},
    {KeyName::f5, 0x3F, 0x58, 0x62, 0x6C},     {KeyName::f6, 0x40, 0x59, 0x63, 0x6D},
    {KeyName::f7, 0x41, 0x5A, 0x64, 0x6E},     {KeyName::f8, 0x42, 0x5B, 0x65, 0x6F},
    {KeyName::f9, 0x43, 0x5C, 0x66, 0x70},     {KeyName::f10, 0x44, 0x5D, 0x67, 0x71},
    {KeyName::f12, 0x86, 0x88, 0x8A, 0x8C},
};

// The cursor key each keypad digit doubles as, which it gives with Ctrl or Alt (other for
// keypad 5, which then gives nothing).
constexpr std::array<KeyName, 11> keypad_cursor_keys = {
    KeyName::insert, KeyName::end,  KeyName::down, KeyName::page_down, KeyName::left,      KeyName::other,
    KeyName::right,  KeyName::home, KeyName::up,   KeyName::page_up,   KeyName::delete_key};
constexpr char keypad_characters[] = "0123456789.";

// Scan codes of the letter keys a..z, which Alt and a letter give.
constexpr std::array<unsigned char, 26> letter_scans = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct Mods {
  bool shift = false, ctrl = false, alt = false;
  bool stick = false;  // a keyboard stick button (Left Ctrl or Left Alt) is held
  bool caps = false;
};

Mods read_mods(const KeyMods& k, bool left_mods_on_stick) {
  Mods m;
  m.shift = k.shift;
  m.caps = k.caps_lock;
  // AltGr (on some systems Right Alt with Left Ctrl) types characters: the character comes
  // with the press's text.
  if (k.alt_graph || (k.right_alt && k.left_ctrl)) return m;
  m.ctrl = k.right_ctrl || (!left_mods_on_stick && k.left_ctrl);
  m.alt = k.right_alt || (!left_mods_on_stick && k.left_alt);
  m.stick = left_mods_on_stick && (k.left_ctrl || k.left_alt);
  return m;
}

const ScanKey* find_scan_key(KeyName name) {
  for (const ScanKey& k : scan_keys) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

std::string scan_key(const ScanKey& k, const Mods& m) {
  const int code = m.alt ? k.alt : m.ctrl ? k.ctrl : m.shift ? k.shift : k.plain;
  return code ? scan(code) : std::string{};
}

// Alt and a character key (its unshifted character `c`).
std::string alt_key(char32_t c) {
  if (c >= 'a' && c <= 'z') return scan(letter_scans[static_cast<std::size_t>(c - 'a')]);
  if (c >= '1' && c <= '9') return scan(0x78 + static_cast<int>(c - '1'));
  if (c == '0') return scan(0x81);
  if (c == '-') return scan(0x82);
  if (c == '=') return scan(0x83);
  return {};
}

// Ctrl and a character key.
std::string ctrl_key(char32_t c) {
  if (c >= 'a' && c <= 'z') return chr(static_cast<int>(c - 'a') + 1);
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

char32_t lower_ascii(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The PC character of the one code point `utf8` holds, or empty.
std::string single_character(std::string_view utf8) {
  const DecodedChar d = decode_utf8(utf8);
  if (d.length == 0 || d.length != utf8.size()) return {};
  const unsigned char c = cp437_of(d.code_point);
  return c ? chr(c) : std::string{};
}

// A key that types a character, pressed with Ctrl or Alt, or with a stick button held.
KeyPress character_key(const KeyStroke& k, const Mods& m) {
  if (m.ctrl || m.alt) {
    // By the character on the key, or else by the key's place (Shift, or a layout without
    // Latin letters, changes the character but not the combination).
    const auto combine = m.alt ? alt_key : ctrl_key;
    std::string key = combine(lower_ascii(k.character));
    if (key.empty() && k.base) key = combine(static_cast<char32_t>(k.base));
    return {key, true};
  }
  // The page tells the character with the press; the window's text event would bring it,
  // but the system sends none while Ctrl or Alt is held, so the press gives it itself.
  if (!k.text.empty()) return {single_character(k.text), true};
  if (!m.stick) return {};  // the text event brings the character
  const char32_t c = k.character;
  if (c >= 'a' && c <= 'z') return {chr(static_cast<int>(c) - ((m.shift != m.caps) ? 0x20 : 0)), true};
  const unsigned char pc = cp437_of(c);
  return {pc ? chr(pc) : std::string{}, true};
}

}  // namespace

KeyPress key_for_stroke(const KeyStroke& k, bool left_mods_on_stick) {
  const Mods m = read_mods(k.mods, left_mods_on_stick);
  switch (k.name) {
    case KeyName::other:
      return {};
    case KeyName::enter:
      return {m.ctrl ? "\n" : "\r", true};
    case KeyName::escape:
      return {"\x1b", true};
    case KeyName::backspace:
      return {m.ctrl ? "\x7f" : "\b", true};
    case KeyName::tab:
      return {m.shift ? scan(0x0F) : "\t", true};
    case KeyName::keypad_blank:
      return {{}, true};
    case KeyName::character:
      return character_key(k, m);
    default:
      break;
  }
  if (const ScanKey* s = find_scan_key(k.name)) return {scan_key(*s, m), true};
  if (k.name >= KeyName::keypad_0 && k.name <= KeyName::keypad_period) {
    const auto i = static_cast<std::size_t>(k.name) - static_cast<std::size_t>(KeyName::keypad_0);
    if (m.ctrl || m.alt) {
      // The keypad's digits with Ctrl or Alt are its cursor keys, as on the PC.
      const ScanKey* s = find_scan_key(keypad_cursor_keys[i]);
      return {s ? scan_key(*s, Mods{false, m.ctrl, m.alt, false, false}) : std::string{}, true};
    }
    if (!k.text.empty()) return {single_character(k.text), true};
    if (m.stick) return {chr(keypad_characters[i]), true};
    return {};  // the text event brings the digit
  }
  return {};  // f11: the window's own key
}

namespace {
// How many bytes follow a UTF-8 lead byte (-1: it is no lead byte).
int continuation_count(unsigned char b) {
  return b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
}
}  // namespace

DecodedChar decode_utf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const auto b = static_cast<unsigned char>(utf8[0]);
  const int extra = continuation_count(b);
  if (extra < 0 || utf8.size() < static_cast<std::size_t>(extra) + 1) return {};
  char32_t cp = extra == 0 ? b : static_cast<char32_t>(b & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]);
    if ((c & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, static_cast<std::size_t>(extra) + 1};
}

unsigned char cp437_of(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < cp437_upper.size(); ++i) {
    if (cp437_upper[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

std::vector<std::string> keys_for_text(std::string_view utf8) {
  std::vector<std::string> keys;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const int extra = continuation_count(static_cast<unsigned char>(utf8[i]));
    if (extra > 0 && i + static_cast<std::size_t>(extra) >= utf8.size()) break;  // cut short
    const DecodedChar d = decode_utf8(utf8.substr(i));
    if (d.length == 0) {  // a stray byte: skip it
      ++i;
      continue;
    }
    i += d.length;
    if (const unsigned char c = cp437_of(d.code_point)) keys.push_back(chr(c));
  }
  return keys;
}

}  // namespace qolt
