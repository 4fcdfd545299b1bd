/*
 * Turns key names from text into bindings and back, and tests key strokes against them. Parsing
 * and matching both fold ASCII capitals to lower case, so a character binding answers to its key
 * in either case. One name table serves both directions, so a named key is written out as the word
 * that parses to it.
 */
#include "host/key_bindings.hpp"

#include <utility>

namespace qolt {

namespace {

constexpr std::pair<std::string_view, KeyName> key_names[] = {
    {"left", KeyName::left},       {"right", KeyName::right},       {"up", KeyName::up},
    {"down", KeyName::down},       {"enter", KeyName::enter},       {"escape", KeyName::escape},
    {"tab", KeyName::tab},         {"backspace", KeyName::backspace}, {"home", KeyName::home},
    {"end", KeyName::end},         {"pageup", KeyName::page_up},    {"pagedown", KeyName::page_down},
    {"insert", KeyName::insert},   {"delete", KeyName::delete_key}, {"f1", KeyName::f1},
    {"f2", KeyName::f2},           {"f3", KeyName::f3},             {"f4", KeyName::f4},
    {"f5", KeyName::f5},           {"f6", KeyName::f6},             {"f7", KeyName::f7},
    {"f8", KeyName::f8},           {"f9", KeyName::f9},             {"f10", KeyName::f10},
    {"f11", KeyName::f11},         {"f12", KeyName::f12},           {"pause", KeyName::pause},
    {"lctrl", KeyName::left_ctrl}, {"lalt", KeyName::left_alt},
};

char32_t lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Enter counts too, though it moves no cursor: the keypad has its own Enter, which only
// `on_keypad` tells apart.
bool is_cursor_key(KeyName n) {
  return n == KeyName::left || n == KeyName::right || n == KeyName::up || n == KeyName::down ||
         n == KeyName::home || n == KeyName::end || n == KeyName::page_up || n == KeyName::page_down ||
         n == KeyName::insert || n == KeyName::delete_key || n == KeyName::enter;
}

}  // namespace

// Only the stroke's character is folded here, so a binding must already hold lower case: one made
// with 'X' would never match. Modifiers and key direction are not looked at.
bool KeyBinding::matches(const KeyStroke& k) const {
  if (name == KeyName::character) return k.name == KeyName::character && lower(k.character) == character;
  // The cursor keys of the main block, not the keypad's keys that double as them.
  if (is_cursor_key(name) && k.on_keypad) return false;
  return k.name == name;
}

bool any_matches(const KeyList& keys, const KeyStroke& stroke) {
  for (const KeyBinding& k : keys) {
    if (k.matches(stroke)) return true;
  }
  return false;
}

bool parse_key(std::string_view word, KeyBinding& out) {
  word = trimmed(word);
  if (word == "space") {
    out = {KeyName::character, U' '};
    return true;
  }
  // A lone comma is refused because it separates the items of a list; a space has to be written as
  // a word.
  if (word.size() == 1 && word[0] > ' ' && word[0] < 0x7f && word[0] != ',') {
    out = {KeyName::character, lower(static_cast<char32_t>(word[0]))};
    return true;
  }
  std::string lowered(word);
  for (char& c : lowered) c = static_cast<char>(lower(static_cast<char32_t>(static_cast<unsigned char>(c))));
  for (const auto& [name, key] : key_names) {
    if (lowered == name) {
      out = {key, 0};
      return true;
    }
  }
  return false;
}

// Keys gather in a local list that replaces `out` only once every item has parsed. "lalt, x" is
// cut into "lalt" and " x", whose blank parse_key trims. An empty item, as in "x,," or an empty
// text, names no key and fails the whole list.
bool parse_key_list(std::string_view text, KeyList& out) {
  KeyList keys;
  while (true) {
    const std::size_t comma = text.find(',');
    KeyBinding k;
    if (!parse_key(text.substr(0, comma), k)) return false;
    keys.push_back(k);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  out = std::move(keys);
  return true;
}

std::string key_list_text(const KeyList& keys) {
  std::string text;
  for (const KeyBinding& k : keys) {
    if (!text.empty()) text += ", ";
    if (k.name == KeyName::character) {
      // A bare blank would be trimmed away when the text is parsed again, hence the word.
      if (k.character == U' ') {
        text += "space";
      } else if (k.character < 0x80) {
        text += static_cast<char>(k.character);
      }
      continue;
    }
    for (const auto& [name, key] : key_names) {
      if (key == k.name) text += name;
    }
  }
  return text;
}

}  // namespace qolt
