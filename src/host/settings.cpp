/*
 * Reads "name = value" lines into a Settings object that the caller has already filled, so
 * whatever the text leaves out keeps its former value. Bad input is never fatal: each problem adds
 * a warning and reading goes on. Lines are cut, trimmed and matched one at a time. Key conflicts
 * are settled only after the last line, because which action keeps a key depends on where each one
 * was last set. The table of key names drives both the matching and the settling. A separate
 * function works out the default path and does not touch the disk.
 */
#include "host/settings.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace qolt {

// Written by hand, not built from the table or the checks below: a new row in key_settings or
// another range in read_settings has to be repeated here.
const char* const settings_help =
    "  scale = 1..16            aspect = on|off           fullscreen = on|off\n"
    "  volume = 0..100          joystick = on|off\n"
    "  key.left, key.right      the keyboard stick's left and right (default: left, right)\n"
    "  key.up, key.down         the menu's up and down, given to the game as 8 and 2 (default: up, down)\n"
    "  key.button_a             run / choose (default: lctrl, z)\n"
    "  key.button_b             jump (default: lalt, x)\n"
    "  key.pause (p, pause)     key.capture (f12)         key.fullscreen (f11)\n"
    "  key.mute (f6)            key.volume_down (f7)      key.volume_up (f8)\n"
    "  key.rewind (backspace)   key.save_state (f5)       key.load_state (f9)\n"
    "  keys: a letter, digit or sign, or space, left, right, up, down, enter, escape, tab,\n"
    "        backspace, home, end, pageup, pagedown, insert, delete, f1..f12, pause, lctrl,\n"
    "        lalt; several separated by commas\n";

namespace {

// The result is a view into the caller's text, so it lives only as long as that text does.
// Dropping '\r' lets files with CRLF line ends read like any other.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Matches exact lower-case words. On any other word `out` stays untouched, which lets the caller
// report the value still in force.
bool read_switch(std::string_view v, bool& out) {
  if (v == "on" || v == "yes" || v == "true" || v == "1") {
    out = true;
    return true;
  }
  if (v == "off" || v == "no" || v == "false" || v == "0") {
    out = false;
    return true;
  }
  return false;
}

bool read_whole(std::string_view v, int lo, int hi, int& out) {
  // Four digits at most keep n at 9999 or below, so the sum cannot overflow. "0016" still reads as
  // 16, while "00016" is refused, as is any sign.
  if (v.empty() || v.size() > 4) return false;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < lo || n > hi) return false;
  out = n;
  return true;
}

// A bounded quote of what the player wrote, with other bytes than printable ASCII shown as
// escapes (a terminal takes some of them for commands).
std::string quoted(std::string_view v) {
  std::string out = "'";
  for (std::size_t i = 0; i < v.size() && i < 40; ++i) {
    // Unsigned, so that c >> 4 stays within 0..15 for bytes from 0x80 up. The byte 0x1b comes out
    // as \x1b.
    const auto c = static_cast<unsigned char>(v[i]);
    if (c < 0x20 || c >= 0x7f) {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  // The limit counts bytes of the input; an escaped byte takes four characters in the result.
  if (v.size() > 40) out += "...";
  return out + "'";
}

struct KeySetting {
  std::string_view name;
  KeyList HostKeys::*keys;
};

// A row's index is the action's identity in line_of and order, and both arrays take their size
// from this table. Row order also breaks ties: of two actions still on their defaults, the earlier
// row gets a shared key.
constexpr KeySetting key_settings[] = {
    {"key.left", &HostKeys::stick_left},     {"key.right", &HostKeys::stick_right},
    {"key.up", &HostKeys::menu_up},          {"key.down", &HostKeys::menu_down},
    {"key.button_a", &HostKeys::button_a},   {"key.button_b", &HostKeys::button_b},
    {"key.pause", &HostKeys::pause},         {"key.capture", &HostKeys::capture},
    {"key.mute", &HostKeys::mute},           {"key.volume_down", &HostKeys::volume_down},
    {"key.volume_up", &HostKeys::volume_up}, {"key.fullscreen", &HostKeys::fullscreen},
    {"key.rewind", &HostKeys::rewind},       {"key.save_state", &HostKeys::save_state},
    {"key.load_state", &HostKeys::load_state},
};

// A file of junk would bury the terminal: the first warnings are told, then how many more.
constexpr std::size_t max_warnings = 10;

// The file's text for a key of the keyboard.
std::string key_text(const KeyBinding& key) { return key_list_text(KeyList{key}); }

// A key may do one thing: where two actions name the same key, the one the file names later
// goes without it (an action the file leaves out has its keys before the first line), and
// the line is told. An action keeps at most max_keys_per_action keys.
void settle_keys(HostKeys& keys, const int (&line_of)[std::size(key_settings)], const std::string& file_name,
                 std::vector<std::string>& warnings) {
  std::size_t order[std::size(key_settings)];
  for (std::size_t i = 0; i < std::size(order); ++i) order[i] = i;
  std::stable_sort(std::begin(order), std::end(order), [&](std::size_t a, std::size_t b) { return line_of[a] < line_of[b]; });
  std::vector<std::pair<KeyBinding, std::size_t>> taken;  // each key, with the action that has it
  for (const std::size_t i : order) {
    KeyList& list = keys.*key_settings[i].keys;
    const std::string where = file_name + " " + std::to_string(line_of[i]) + ": ";
    if (list.size() > max_keys_per_action) {
      warnings.push_back(where + std::string(key_settings[i].name) + " has " + std::to_string(list.size()) +
                         " keys; it keeps the first " + std::to_string(max_keys_per_action));
      // Keys cut off here never reach `taken`, so a later action may still have them.
      list.resize(max_keys_per_action);
    }
    KeyList kept;
    for (const KeyBinding& key : list) {
      // Must come before the search in `taken`, where a repeated key would find its own action as
      // the owner and be warned about.
      if (std::find(kept.begin(), kept.end(), key) != kept.end()) continue;  // named twice in one line
      const auto owner = std::find_if(taken.begin(), taken.end(), [&](const auto& t) { return t.first == key; });
      if (owner == taken.end()) {
        kept.push_back(key);
        taken.emplace_back(key, i);
        continue;
      }
      const std::size_t other = owner->second;
      warnings.push_back(where + key_text(key) + " is the key of " + std::string(key_settings[other].name) +
                         (line_of[other] == 0 ? " already (by default)" : " already (line " + std::to_string(line_of[other]) + ")") +
                         "; " + std::string(key_settings[i].name) + " goes without it");
    }
    list = std::move(kept);
  }
}

}  // namespace

void read_settings(std::string_view text, const std::string& file_name, Settings& s,
                   std::vector<std::string>& warnings) {
  // The caller's list may already hold warnings; only those added from here on count towards the
  // limit.
  const std::size_t first_warning = warnings.size();
  int line_of_keys[std::size(key_settings)] = {};  // the line that set each action's keys; 0: its defaults
  int line_no = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // Without the npos case, newline + 1 would wrap to 0 and the last line would be read again for
    // ever.
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    ++line_no;
    // Cut before anything is parsed, so a value can never contain '#'.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trimmed(line);
    if (line.empty()) continue;
    const auto warn = [&](const std::string& what) {
      warnings.push_back(file_name + " " + std::to_string(line_no) + ": " + what);
    };
    // Splits at the first '=' only; a later one belongs to the value.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      warn("not a setting ('name = value'): " + quoted(line));
      continue;
    }
    const std::string_view name = trimmed(line.substr(0, eq));
    const std::string_view value = trimmed(line.substr(eq + 1));
    bool known = true, good = true;
    if (name == "scale") {
      good = read_whole(value, 1, 16, s.scale);
      if (!good) warn("scale is a whole number from 1 to 16, not " + quoted(value) + "; using " + std::to_string(s.scale));
    } else if (name == "volume") {
      good = read_whole(value, 0, max_volume, s.volume);
      if (!good) warn("volume is a whole number from 0 to 100, not " + quoted(value) + "; using " + std::to_string(s.volume));
    } else if (name == "aspect" || name == "fullscreen" || name == "joystick") {
      bool& out = name == "aspect" ? s.aspect : name == "fullscreen" ? s.fullscreen : s.joystick;
      good = read_switch(value, out);
      if (!good) warn(std::string(name) + " is on or off, not " + quoted(value) + "; using " + (out ? "on" : "off"));
    } else {
      known = false;
      for (std::size_t i = 0; i < std::size(key_settings); ++i) {
        const KeySetting& k = key_settings[i];
        if (name != k.name) continue;
        known = true;
        if (parse_key_list(value, s.keys.*k.keys)) {
          line_of_keys[i] = line_no;
        } else {
          warn(std::string(name) + " takes keys such as x, space, left, f12 or lctrl, not " + quoted(value) +
               "; using " + key_list_text(s.keys.*k.keys));
        }
      }
      if (!known) warn("unknown setting " + quoted(name));
    }
  }
  settle_keys(s.keys, line_of_keys, file_name, warnings);
  if (warnings.size() - first_warning > max_warnings) {
    const std::size_t more = warnings.size() - first_warning - max_warnings;
    // With 13 new warnings, ten stay and the last line says 3 more.
    warnings.resize(first_warning + max_warnings);
    warnings.push_back(file_name + ": " + std::to_string(more) + " more warning" + (more == 1 ? "" : "s") + " not shown");
  }
}

std::string default_settings_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME. With neither usable the
  // result is an empty string, which callers must expect.
  if (config && *config == '/') return std::string(config) + "/qolt/qolt.conf";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/qolt/qolt.conf";
  return {};
}

}  // namespace qolt
