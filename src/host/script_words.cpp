/*
 * Turns times, keys, speeds and file names into the words of script lines, and reads keys and
 * numbers back. Writing and reading are paired: key_word_for undoes key_string_for, and
 * machine_line prints a speed with enough digits for parse_speed to recover it. Whole lines are
 * put together from the smaller text functions, starting with seconds_text and ending in a
 * newline. No state is kept between calls, and a word that can't be read is told by an empty
 * string or false.
 */
#include "host/script_words.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/machine_time.hpp"
#include "platform/pc.hpp"

namespace qolt {

namespace {

// The NUL is built by count, because a literal "\0" would be read as an empty C string and be
// lost.
std::string scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "\xHH" groups into their bytes; empty unless the word is nothing but such groups.
std::string hex_bytes(const std::string& word) {
  // A group is four characters, so with this test passed word[i + 3] can't run past the end.
  // "\x00\x48" has 8 characters and gives two bytes, NUL and 0x48.
  if (word.empty() || word.size() % 4 != 0) return {};
  std::string bytes;
  for (std::size_t i = 0; i < word.size(); i += 4) {
    const int hi = hex_digit(word[i + 2]), lo = hex_digit(word[i + 3]);
    if (word[i] != '\\' || word[i + 1] != 'x' || hi < 0 || lo < 0) return {};
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

// "f1".."f10" as 1..10, else 0.
int function_key_number(const std::string& name) {
  // A leading 0 is refused, so "f1" gives 1 but "f01" gives 0. "f11" passes here and fails the
  // limit of 10 at the end.
  if (name.size() < 2 || name.size() > 3 || name[0] != 'f' || name[1] == '0') return 0;
  int n = 0;
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n <= 10 ? n : 0;
}

}  // namespace

std::string seconds_text(Nanos t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld.%09lld", static_cast<long long>(t / MachineTime::second),
                static_cast<long long>(t % MachineTime::second));
  return buf;
}

std::string time_of_day_text(Nanos t) {
  // Hours are not wrapped at 24, so t should lie within one day. 3725 seconds give 3725 / 3600 =
  // 1, 62 % 60 = 2 and 3725 % 60 = 5: "01:02:05".
  const Nanos s = t / MachineTime::second;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%09lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                static_cast<long long>(t % MachineTime::second));
  return buf;
}

std::string key_string_for(const std::string& name) {
  // Single characters come first, so "f" is the letter and a lone backslash is itself, not a
  // broken "\xHH" group.
  if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7f) return name;
  if (name == "space") return " ";
  if (name == "enter") return "\r";
  if (name == "escape") return "\x1b";
  if (name == "backspace") return "\b";
  if (name == "tab") return "\t";
  if (name == "up") return scan(0x48);
  if (name == "down") return scan(0x50);
  if (name == "left") return scan(0x4B);
  if (name == "right") return scan(0x4D);
  // "f10" gives 0x3B + 10 - 1 = 0x44, the upper end of the range that key_word_for turns back into
  // names.
  if (const int n = function_key_number(name)) return scan(0x3B + n - 1);
  // Any key the PC's keyboard gives: one character, or NUL and a scan code.
  const std::string bytes = hex_bytes(name);
  // An unknown word leaves bytes empty and fails both tests.
  if (bytes.size() == 1 && bytes[0] != '\0') return bytes;
  if (bytes.size() == 2 && bytes[0] == '\0' && bytes[1] != '\0') return bytes;
  return {};
}

std::string key_word_for(const std::string& key) {
  if (key.size() == 1) {
    const char c = key[0];
    // '#' would start a comment.
    if (c > ' ' && c < 0x7f && c != '#') return key;
    if (c == ' ') return "space";
    if (c == '\r') return "enter";
    if (c == '\x1b') return "escape";
    if (c == '\b') return "backspace";
    if (c == '\t') return "tab";
  } else if (key.size() == 2 && key[0] == '\0') {
    // char may be signed, so a code such as 0x86 would compare as negative without the cast.
    const auto code = static_cast<unsigned char>(key[1]);
    if (code == 0x48) return "up";
    if (code == 0x50) return "down";
    if (code == 0x4B) return "left";
    if (code == 0x4D) return "right";
    if (code >= 0x3B && code <= 0x44) return "f" + std::to_string(code - 0x3B + 1);
  }
  // Keys without a name end up here: '#' becomes "\x23", and NUL with 0x86 becomes "\x00\x86". An
  // empty key gives an empty word.
  std::string word;
  for (char c : key) {
    char group[8];
    std::snprintf(group, sizeof group, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    word += group;
  }
  return word;
}

bool parse_plain_decimal(const std::string& word, double& out) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < word.size() && digit(word[i])) ++i;
  if (i == 0) return false;
  if (i < word.size() && word[i] == '.') {
    const std::size_t point = i++;
    while (i < word.size() && digit(word[i])) ++i;
    // A point needs a digit after it: for "3." point is 1 and i is 2, so the word is refused. ".5"
    // has already failed for want of a leading digit.
    if (i == point + 1) return false;
  }
  // Long runs of digits are no factor anyone means; they also keep strtod's work bounded.
  if (i != word.size() || word.size() > 64) return false;
  // Only digits and a point are left, which strtod reads the same in every locale's C part.
  out = std::strtod(word.c_str(), nullptr);
  return std::isfinite(out);
}

bool parse_speed(const std::string& word, double& out) {
  double v = 0;
  // v holds the number until its range is checked, so a refused word leaves out as it was.
  if (!parse_plain_decimal(word, v) || v < PcConfig::min_speed || v > PcConfig::max_speed) return false;
  out = v;
  return true;
}

std::string file_word_for(const std::string& name) {
  // An empty name has to be quoted, or the line would have no word in its place.
  bool plain = !name.empty() && name[0] != '"';
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '#' || c == '"' || c == '\\' || c == '\v' || c == '\f' || c == '\r') plain = false;
  }
  if (plain) return name;
  std::string word = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') word += '\\';
    word += c;
  }
  return word + "\"";
}

namespace {
std::string hex_group(unsigned char c) {
  char group[8];
  std::snprintf(group, sizeof group, "\\x%02x", static_cast<unsigned>(c));
  return group;
}
}  // namespace

std::string quoted_word(const std::string& word) {
  constexpr std::size_t shown = 32;
  std::string text = "'";
  // The limit counts bytes of the word, not of the text: 32 binary bytes become 128 characters.
  for (std::size_t i = 0; i < word.size() && i < shown; ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    if (c >= 0x20 && c < 0x7f) {
      text += static_cast<char>(c);
    } else {
      text += hex_group(c);
    }
  }
  if (word.size() > shown) text += "...";
  return text + "'";
}

std::string printable_name(const std::string& name) {
  std::string text;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up pass unchanged, so a name in UTF-8 stays readable.
    if (c < 0x20 || c == 0x7f) {
      text += hex_group(c);
    } else {
      text += ch;
    }
  }
  return text;
}

std::string speed_range_text() {
  char text[64];
  std::snprintf(text, sizeof text, "%g to %g", PcConfig::min_speed, PcConfig::max_speed);
  return text;
}

std::string input_line(const InputEvent& ev) {
  std::string line = seconds_text(ev.at);
  switch (ev.kind) {
    case InputEvent::Kind::key:
      line += " key " + key_word_for(ev.key);
      break;
    case InputEvent::Kind::joystick:
      line += " joystick " + std::to_string(ev.x) + " " + std::to_string(ev.y);
      break;
    case InputEvent::Kind::button:
      line += std::string(" button ") + (ev.button == 0 ? "a" : "b") + (ev.down ? " down" : " up");
      break;
    case InputEvent::Kind::end:
      line += " end";
      break;
  }
  return line + "\n";
}

std::string machine_line(Nanos start_time_of_day, double speed) {
  char factor[40];
  // Seventeen significant digits bring a double back exactly: 0.1 is written as
  // 0.10000000000000001. Below 0.0001 %g would turn to an exponent, which parse_plain_decimal
  // refuses.
  std::snprintf(factor, sizeof factor, "%.17g", speed);
  return seconds_text(0) + " machine " + time_of_day_text(start_time_of_day) + " " + factor + "\n";
}

std::string from_line(const std::string& state_file) { return seconds_text(0) + " from " + file_word_for(state_file) + "\n"; }

}  // namespace qolt
