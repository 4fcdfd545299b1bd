#include "game/state_json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/float_bits.hpp"

namespace qolt {

namespace {

// The two digits of 0..99.
constexpr std::array<char, 200> digit_pairs = [] {
  std::array<char, 200> d{};
  for (int i = 0; i < 100; ++i) {
    d[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    d[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return d;
}();

// Writes an unsigned whole number in decimal at p; returns the end. Most numbers of a trace
// line are small: those below 10,000 are written straight from pairs of digits.
char* put_unsigned(char* p, std::uint64_t v) {
  if (v < 100) {
    if (v < 10) {
      *p = static_cast<char>('0' + v);
      return p + 1;
    }
    std::memcpy(p, &digit_pairs[static_cast<std::size_t>(2 * v)], 2);
    return p + 2;
  }
  if (v < 10'000) {
    const std::uint64_t high = v / 100, low = v % 100;
    if (high < 10) {
      *p++ = static_cast<char>('0' + high);
    } else {
      std::memcpy(p, &digit_pairs[static_cast<std::size_t>(2 * high)], 2);
      p += 2;
    }
    std::memcpy(p, &digit_pairs[static_cast<std::size_t>(2 * low)], 2);
    return p + 2;
  }
  return std::to_chars(p, p + 20, v).ptr;
}

// Writes v (below 10^9) as exactly nine digits, leading zeros kept.
char* put_nine_digits(char* p, std::uint64_t v) {
  p[0] = static_cast<char>('0' + v / 100'000'000);
  v %= 100'000'000;
  for (int i = 3; i >= 0; --i, v /= 100) std::memcpy(p + 1 + 2 * i, &digit_pairs[static_cast<std::size_t>(2 * (v % 100))], 2);
  return p + 9;
}

// The long way, for values whose exact digits do not fit the 64-bit arithmetic below (the
// largest whole numbers and the smallest fractions): the C library prints the double's exact
// value (the float's too) to 150 places, and the zeros it pads with are trimmed.
char* put_exact_decimal_long(char* p, float v) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.150f", static_cast<double>(v));
  std::string_view s = buf;
  while (s.back() == '0') s.remove_suffix(1);
  if (s.back() == '.') s.remove_suffix(1);
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

constexpr std::uint64_t power_of_5(int k) {
  std::uint64_t p = 1;
  for (int i = 0; i < k; ++i) p *= 5;
  return p;
}

// The most a number takes: a sign, 39 whole digits, or "0." and 149 decimals.
constexpr std::size_t longest_decimal = 160;

// Writes the exact decimal of v at p (room for longest_decimal characters); returns the end.
char* put_exact_decimal(char* p, float v) {
  const auto bits = float_bits(v);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  if (biased == 0xFF) {
    std::memcpy(p, "null", 4);  // infinity or NaN
    return p + 4;
  }
  std::uint64_t m = bits & 0x7F'FFFF;
  int e = -149;  // the value is m * 2^e
  if (biased != 0) {
    m |= 0x80'0000;
    e = biased - 150;
  }
  if (m == 0) {
    *p = '0';  // minus zero too
    return p + 1;
  }
  // The shortest odd mantissa: a fraction of 2^-k then has exactly k decimals, the last a 5.
  const int zeros = __builtin_ctzll(m);  // m is not 0
  m >>= zeros;
  e += zeros;
  if (e > 40 || e < -60) return put_exact_decimal_long(p, v);
  if (bits >> 31) *p++ = '-';
  if (e >= 0) return put_unsigned(p, m << e);  // below 2^64: m has at most 24 bits
  const int k = -e;
  const std::uint64_t mask = (std::uint64_t{1} << k) - 1;
  p = put_unsigned(p, m >> k);
  *p++ = '.';
  std::uint64_t frac = m & mask;  // the fraction frac / 2^k, frac odd
  if (k <= 19) {
    // frac / 2^k = frac * 5^k / 10^k: the k decimals as one whole number below 10^19.
    std::uint64_t d = frac * power_of_5(k);
    for (int i = k - 1; i >= 0; --i, d /= 10) p[i] = static_cast<char>('0' + d % 10);
    return p + k;
  }
  // One decimal at a time: ten times the fraction stays below 2^64 while k <= 60.
  while (frac != 0) {
    frac *= 10;
    *p++ = static_cast<char>('0' + (frac >> k));
    frac &= mask;
  }
  return p;
}

}  // namespace

void append_exact_decimal(std::string& out, float v) {
  char buf[longest_decimal];
  out.append(buf, put_exact_decimal(buf, v));
}

std::string exact_decimal(float v) {
  std::string s;
  append_exact_decimal(s, v);
  return s;
}

namespace {

// A string as JSON: quoted, with quotes and backslashes escaped and control and non-ASCII
// bytes as \u00XX.
std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7f) {
      constexpr char hex[] = "0123456789abcdef";
      const char escaped[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
      out.append(escaped, sizeof escaped);
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

// What stands before each field's value: the comma (but for the first) and the quoted name.
const std::vector<std::string>& field_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    const GameState state;
    for_each_field(state, [&k](const char* name, const auto&) {
      k.push_back(std::string(k.empty() ? "\"" : ",\"") + name + "\":");
    });
    return k;
  }();
  return keys;
}

// The fields' part of the last line written on this thread ("{" up to the last field), with
// where each value stands in it and what it stood for. A trace line differs from the one before
// in a few fields only: only their values are written again, in place, the rest of the text
// moving up or down when a value's length changed.
class FieldsText {
 public:
  FieldsText() {
    const std::vector<std::string>& keys = field_keys();
    slots_.resize(keys.size());
    strings_.resize(keys.size());
    text_ = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      text_ += keys[i];
      slots_[i].at = static_cast<std::uint32_t>(text_.size());  // an empty value for now
    }
  }

  const std::string& update(const GameState& s) {
    Slot* slot = slots_.data();
    for_each_field(s, [&](const char*, const auto& v) { take(*slot++, v); });
    return text_;
  }

 private:
  struct Slot {
    std::uint32_t at = 0;      // where the value stands in the text
    std::uint32_t length = 0;  // how long it is
    std::uint32_t bits = 0;    // a number's value, bit for bit
    bool known = false;
  };

  // Most fields keep their value from one line to the next: the test is kept apart from the
  // work done for a field that changed, so that it stays a compare and a branch.
  void take(Slot& slot, const float& v) {
    if (!slot.known || slot.bits != float_bits(v)) changed(slot, v);
  }
  void take(Slot& slot, const std::string& v) {
    if (!slot.known || strings_[static_cast<std::size_t>(&slot - slots_.data())] != v) changed(slot, v);
  }
  [[gnu::noinline]] void changed(Slot& slot, const float& v) {
    slot.known = true;
    slot.bits = float_bits(v);
    char buf[longest_decimal];
    write(slot, std::string_view(buf, static_cast<std::size_t>(put_exact_decimal(buf, v) - buf)));
  }
  [[gnu::noinline]] void changed(Slot& slot, const std::string& v) {
    slot.known = true;
    strings_[static_cast<std::size_t>(&slot - slots_.data())] = v;
    write(slot, json_string(v));
  }

  // Puts the field's new value in place of its old one.
  void write(Slot& slot, std::string_view value) {
    const auto length = static_cast<std::uint32_t>(value.size());
    if (length == slot.length) {
      std::memcpy(text_.data() + slot.at, value.data(), value.size());
      return;
    }
    text_.replace(slot.at, slot.length, value.data(), value.size());
    for (Slot* later = &slot + 1; later != slots_.data() + slots_.size(); ++later) later->at = later->at - slot.length + length;
    slot.length = length;
  }

  std::vector<Slot> slots_;
  std::vector<std::string> strings_;  // the strings' values, by field
  std::string text_;
};

}  // namespace

std::string state_json(const Game& g, bool with_text) {
  std::string out;
  append_state_json(out, g, with_text);
  return out;
}

void append_state_json(std::string& out, const Game& g, bool with_text) {
  thread_local FieldsText fields;
  const std::string& head = fields.update(g.s);
  // The update count, the machine time to the nanosecond, and the mode.
  char tail[96];
  char* p = tail;
  std::memcpy(p, ",\"n\":", 5);
  p = put_unsigned(p + 5, g.world_updates);
  std::memcpy(p, ",\"t\":", 5);
  const Nanos t = g.pc.time().now();
  p = put_unsigned(p + 5, static_cast<std::uint64_t>(t / MachineTime::second));
  *p++ = '.';
  p = put_nine_digits(p, static_cast<std::uint64_t>(t % MachineTime::second));
  const bool text = g.pc.screen().mode() == ScreenMode::text;
  const std::string_view mode = text ? ",\"mode\":\"text\"" : ",\"mode\":\"graphics\"";
  std::memcpy(p, mode.data(), mode.size());
  p += mode.size();

  out.reserve(out.size() + head.size() + static_cast<std::size_t>(p - tail) + 2);  // the brace, a line end
  out += head;
  out.append(tail, p);
  if (with_text && text) {
    out += ",\"text\":[";
    bool first_line = true;
    for (const std::string& line : g.pc.screen().text_lines()) {
      if (!first_line) out += ',';
      first_line = false;
      out += json_string(line);
    }
    out += ']';
  }
  out += '}';
}

}  // namespace qolt
