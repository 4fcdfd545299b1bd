// The PC's number printer: a sign position, at most 7 significant digits, E-notation where the
// digits would not stand without it, and a trailing space.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen.hpp"

namespace qolt {

std::string format_number(float value) {
  std::string out = value < 0.0f ? "-" : " ";
  double magnitude = value < 0.0f ? -static_cast<double>(value) : static_cast<double>(value);
  if (magnitude == 0.0) return out + "0 ";

  // Seven significant digits of the exact single-precision value.
  char buf[32];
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
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exp;
  }
  return out + " ";
}

}  // namespace qolt
