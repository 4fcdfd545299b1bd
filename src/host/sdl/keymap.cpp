#include "host/sdl/keymap.hpp"

#include "host/cp437_table.hpp"

namespace qolt {

namespace {

std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }
std::string chr(int c) { return std::string(1, static_cast<char>(c)); }

// A key without a character: its scan code alone, with Shift, with Ctrl and with Alt
// (0: the combination gives nothing).
struct ScanKey {
  SDL_Keycode key;
  int plain, shift, ctrl, alt;
};

constexpr ScanKey scan_keys[] = {
    {SDLK_UP, 0x48, 0x48, 0x8D, 0x98},     {SDLK_DOWN, 0x50, 0x50, 0x91, 0xA0},
    {SDLK_LEFT, 0x4B, 0x4B, 0x73, 0x9B},   {SDLK_RIGHT, 0x4D, 0x4D, 0x74, 0x9D},
    {SDLK_HOME, 0x47, 0x47, 0x77, 0x97},   {SDLK_END, 0x4F, 0x4F, 0x75, 0x9F},
    {SDLK_PAGEUP, 0x49, 0x49, 0x84, 0x99}, {SDLK_PAGEDOWN, 0x51, 0x51, 0x76, 0xA1},
    {SDLK_INSERT, 0x52, 0x52, 0x92, 0xA2}, {SDLK_DELETE, 0x53, 0x53, 0x93, 0xA3},
    {SDLK_F1, 0x3B, 0x54, 0x5E, 0x68},     {SDLK_F2, 0x3C, 0x55, 0x5F, 0x69},
    {SDLK_F3, 0x3D, 0x56, 0x60, 0x6A},     {SDLK_F4, 0x3E, 0x57, 0x61, 0x6B},
    {SDLK_F5, 0x3F, 0x58, 0x62, 0x6C},     {SDLK_F6, 0x40, 0x59, 0x63, 0x6D},
    {SDLK_F7, 0x41, 0x5A, 0x64, 0x6E},     {SDLK_F8, 0x42, 0x5B, 0x65, 0x6F},
    {SDLK_F9, 0x43, 0x5C, 0x66, 0x70},     {SDLK_F10, 0x44, 0x5D, 0x67, 0x71},
    {SDLK_F12, 0x86, 0x88, 0x8A, 0x8C},
};

// The keypad keys: the character with Num Lock on, the cursor key it doubles as with Num Lock
// off (0: keypad 5, which then gives nothing).
struct PadKey {
  SDL_Keycode key;
  char digit;
  SDL_Keycode cursor;
};

constexpr PadKey pad_keys[] = {
    {SDLK_KP_0, '0', SDLK_INSERT}, {SDLK_KP_1, '1', SDLK_END},      {SDLK_KP_2, '2', SDLK_DOWN},
    {SDLK_KP_3, '3', SDLK_PAGEDOWN}, {SDLK_KP_4, '4', SDLK_LEFT},   {SDLK_KP_5, '5', 0},
    {SDLK_KP_6, '6', SDLK_RIGHT},  {SDLK_KP_7, '7', SDLK_HOME},     {SDLK_KP_8, '8', SDLK_UP},
    {SDLK_KP_9, '9', SDLK_PAGEUP}, {SDLK_KP_PERIOD, '.', SDLK_DELETE},
};

// The keypad's operator keys, which always give their character.
constexpr std::pair<SDL_Keycode, char> pad_operators[] = {
    {SDLK_KP_DIVIDE, '/'}, {SDLK_KP_MULTIPLY, '*'}, {SDLK_KP_MINUS, '-'}, {SDLK_KP_PLUS, '+'}};

// Scan codes of the letter keys a..z, which Alt and a letter give.
constexpr unsigned char letter_scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct Mods {
  bool shift, ctrl, alt, stick, caps;
};

Mods read_mods(Uint16 mod, bool left_mods_on_stick) {
  // AltGr types characters (it is Right Alt with Left Ctrl on some systems): it is no modifier
  // of the PC keyboard, and the character comes with the text event.
  const bool altgr = (mod & KMOD_MODE) || ((mod & KMOD_RALT) && (mod & KMOD_LCTRL));
  Mods m{};
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.caps = (mod & KMOD_CAPS) != 0;
  if (altgr) return m;
  m.ctrl = (mod & KMOD_RCTRL) || (!left_mods_on_stick && (mod & KMOD_LCTRL));
  m.alt = (mod & KMOD_RALT) || (!left_mods_on_stick && (mod & KMOD_LALT));
  m.stick = left_mods_on_stick && (mod & (KMOD_LCTRL | KMOD_LALT));
  return m;
}

KeyPress scan_key(const ScanKey& k, const Mods& m) {
  const int code = m.alt ? k.alt : m.ctrl ? k.ctrl : m.shift ? k.shift : k.plain;
  return {code ? scan(code) : std::string{}, true};
}

// A key that types a character, pressed with Alt or Ctrl or a stick button held: the system
// sends no text for most of these combinations, so the press gives the key itself.
KeyPress character_key(SDL_Keycode key, const Mods& m) {
  const bool letter = key >= 'a' && key <= 'z';
  if (m.alt) {
    if (letter) return {scan(letter_scans[key - 'a']), true};
    if (key >= '1' && key <= '9') return {scan(0x78 + static_cast<int>(key - '1')), true};
    if (key == '0') return {scan(0x81), true};
    if (key == '-') return {scan(0x82), true};
    if (key == '=') return {scan(0x83), true};
    return {{}, true};
  }
  if (m.ctrl) {
    if (letter) return {chr(static_cast<int>(key - 'a') + 1), true};
    switch (key) {
      case '[': return {chr(0x1B), true};
      case '\\': return {chr(0x1C), true};
      case ']': return {chr(0x1D), true};
      case '6': return {chr(0x1E), true};
      case '-': return {chr(0x1F), true};
      case '2': return {scan(0x03), true};
      case ' ': return {chr(' '), true};
      default: return {{}, true};
    }
  }
  if (m.stick) {
    if (letter) return {chr(static_cast<int>(key) - ((m.shift != m.caps) ? 0x20 : 0)), true};
    if (key >= 0x20 && key < 0x7F) return {chr(static_cast<int>(key)), true};
    if (key >= 0x80 && key < 0x110000) {
      const unsigned char c = cp437_of(static_cast<char32_t>(key));
      return {c ? chr(c) : std::string{}, true};
    }
    return {{}, true};
  }
  return {};  // the text event brings the character
}

}  // namespace

KeyPress key_for_keydown(SDL_Keycode key, Uint16 mod, bool left_mods_on_stick) {
  const Mods m = read_mods(mod, left_mods_on_stick);
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return {m.ctrl ? "\n" : "\r", true};
    case SDLK_ESCAPE:
      return {"\x1b", true};
    case SDLK_BACKSPACE:
      return {m.ctrl ? "\x7f" : "\b", true};
    case SDLK_TAB:
      return {m.shift ? scan(0x0F) : "\t", true};
    default:
      break;
  }
  for (const ScanKey& k : scan_keys) {
    if (k.key == key) return scan_key(k, m);
  }
  for (const PadKey& p : pad_keys) {
    if (p.key != key) continue;
    // Shift turns the keypad the other way, as on the PC.
    const bool digits = ((mod & KMOD_NUM) != 0) != m.shift;
    if (!digits || m.ctrl || m.alt) {
      if (p.cursor == 0) return {{}, true};
      for (const ScanKey& k : scan_keys) {
        if (k.key == p.cursor) return scan_key(k, Mods{false, m.ctrl, m.alt, false, false});
      }
    }
    if (m.stick) return {chr(p.digit), true};
    return {};
  }
  for (const auto& [op, c] : pad_operators) {
    if (op == key) return m.stick ? KeyPress{chr(c), true} : KeyPress{};
  }
  if (key >= 0x20 && key < 0x110000 && key != SDLK_DELETE) return character_key(key, m);
  return {};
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
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) {  // a stray byte: skip it
      ++i;
      continue;
    }
    if (i + static_cast<std::size_t>(extra) >= utf8.size()) break;  // cut short
    char32_t cp = extra == 0 ? b : static_cast<char32_t>(b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    if (!ok) continue;
    if (const unsigned char c = cp437_of(cp)) keys.push_back(chr(c));
  }
  return keys;
}

}  // namespace qolt
