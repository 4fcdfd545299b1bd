// The PC's number printer: a sign position, at most 7 significant digits, E-notation where the
// digits would not stand without it, and a trailing space. Whole numbers (scores, counts) are
// written directly; the others take their seven digits from the C library.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen.hpp"

namespace qolt {

std::string format_number(float value) {
  const char sign = value < 0.0f ? '-' : ' ';
  double magnitude = value < 0.0f ? -static_cast<double>(value) : static_cast<double>(value);

  char buf[32] = {};
  if (magnitude < 1e7 && magnitude == std::floor(magnitude)) {
    // A whole number of up to seven digits is its own seven significant digits (0 too).
    buf[0] = sign;
    char* end = std::to_chars(buf + 1, buf + 12, static_cast<std::uint32_t>(magnitude)).ptr;  // 7 digits at most
    *end++ = ' ';
    return std::string(buf, end);
  }
  std::string out(1, sign);

  // Seven significant digits of the exact single-precision value, rounded once: "d.dddddde+XX".
  std::snprintf(buf, sizeof buf, "%.6e", magnitude);
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 6);
  int exponent = std::atoi(buf + 9);  // power of ten of the first digit
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());

  if (exponent >= 0 && exponent < 7) {
    // The integer part has at most 7 digits.
    const int int_digits = exponent + 1;
    if (count <= int_digits) {
      out += digits + std::string(static_cast<std::size_t>(int_digits - count), '0');
    } else {
      out += digits.substr(0, static_cast<std::size_t>(int_digits)) + "." +
             digits.substr(static_cast<std::size_t>(int_digits));
    }
  } else if (exponent < 0 && (-exponent - 1) + count <= 7) {
    // Below 1: no leading zero, the last significant digit within the seventh place.
    out += "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    out += digits.substr(0, 1);
    if (count > 1) out += "." + digits.substr(1);
    const int e = std::abs(exponent);
    out += exponent < 0 ? "E-" : "E+";
    out += static_cast<char>('0' + e / 10);
    out += static_cast<char>('0' + e % 10);
  }
  return out + " ";
}

}  // namespace qolt
