// The exact decimals of the state's numbers: every digit of the single-precision value, no
// exponent, trailing zeros trimmed, the same text the C library's exact printing gives.
#include "game/state_json.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

#include "support/test_host.hpp"

namespace qolt {
namespace {

// The text as the C library writes the exact value: 150 places, the zeros trimmed.
std::string printf_exact(float v) {
  if (!std::isfinite(v)) return "null";
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.150f", static_cast<double>(v));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

TEST(ExactDecimal, KnownValues) {
  struct Case {
    float v;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {1.0f, "1"},
      {-1.0f, "-1"},
      {153.0f, "153"},
      {0.5f, "0.5"},
      {-0.75f, "-0.75"},
      {70.99994659423828125f, "70.99994659423828125"},
      {43378.4296875f, "43378.4296875"},
      {5.09999752044677734375f, "5.09999752044677734375"},
      {0.1f, "0.100000001490116119384765625"},
      {16777216.0f, "16777216"},
      {0x1p40f, "1099511627776"},
      {0x1p63f, "9223372036854775808"},
      {0x1p64f, "18446744073709551616"},
      {std::numeric_limits<float>::infinity(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(exact_decimal(c.v), c.text) << printf_exact(c.v);
}

// Every kind of value the quick ways and the long way cover, and their borders: whole numbers
// up to the largest float, fractions of 2^-1 to 2^-149 (subnormals included), both signs.
TEST(ExactDecimal, SameTextAsTheLibraryPrintsForEveryExponentAndRandomValues) {
  std::mt19937 random(17);
  for (std::uint32_t biased = 0; biased < 255; ++biased) {
    for (std::uint32_t mantissa : {0u, 1u, 2u, 3u, 0x40'0000u, 0x7F'FFFFu, 0x12'3457u}) {
      for (std::uint32_t sign : {0u, 1u}) {
        const float v = from_bits(sign << 31 | biased << 23 | mantissa);
        ASSERT_EQ(exact_decimal(v), printf_exact(v)) << std::hexfloat << v;
      }
    }
  }
  for (int i = 0; i < 200'000; ++i) {
    const float v = from_bits(static_cast<std::uint32_t>(random()));
    ASSERT_EQ(exact_decimal(v), printf_exact(v)) << std::hexfloat << v;
  }
  // The values a game keeps: whole numbers, halves, tenths' sums, clock readings.
  for (int i = -3000; i <= 3000; ++i) {
    const auto f = static_cast<float>(i);
    for (float v : {f, f / 2.0f, f / 10.0f, f * 0.1f + 0.05f, 43200.0f + f / 100.0f}) {
      ASSERT_EQ(exact_decimal(v), printf_exact(v)) << std::hexfloat << v;
    }
  }
}

TEST(ExactDecimal, AppendsAfterWhatIsThere) {
  std::string out = "x:";
  append_exact_decimal(out, -2.5f);
  append_exact_decimal(out, 3.0f);
  EXPECT_EQ(out, "x:-2.53");
}

// The line as written from nothing: every field's key and value, then the update count, the
// machine time and the mode.
std::string line_from_scratch(const Game& g) {
  std::string out = "{";
  bool first = true;
  for_each_field(g.s, [&](const char* name, const auto& v) {
    out += std::string(first ? "" : ",") + "\"" + name + "\":";
    first = false;
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>) {
      out += printf_exact(v);
    } else {
      out += '"';
      for (unsigned char c : v) {
        char buf[8];
        if (c == '"' || c == '\\') {
          out += '\\';
          out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
      }
      out += '"';
    }
  });
  char tail[96];
  const Nanos t = g.pc.time().now();
  std::snprintf(tail, sizeof tail, ",\"n\":%llu,\"t\":%lld.%09lld,\"mode\":\"graphics\"}",
                static_cast<unsigned long long>(g.world_updates), static_cast<long long>(t / 1'000'000'000),
                static_cast<long long>(t % 1'000'000'000));
  return out + tail;
}

// A trace line is made from the one before wherever a field kept its value: whatever changed,
// and by however many characters, each line must still be the whole state of its own game.
TEST(StateJson, EachLineIsTheWholeStateWhateverChangedSinceTheLineBefore) {
  testing::GameBench first, second;
  std::mt19937 random(5);
  const float numbers[] = {0.0f, 1.0f, -1.0f, 9.0f, 10.0f, 153.0f, 0.5f, 43378.4296875f, 5.1f, -0.25f, 1e30f, 1e-30f};
  const std::string strings[] = {"", "R", "L", "MFL4O2GD9GD9", "say \"hi\"\\", std::string("\x01\xe9\x7f", 3), "\x00"};
  for (int line = 0; line < 3000; ++line) {
    testing::GameBench& bench = random() % 5 == 0 ? second : first;
    // A few fields change, most keep their value.
    for_each_field(bench.g.s, [&](const char*, auto& v) {
      if (random() % 8 != 0) return;
      if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>) {
        v = numbers[random() % std::size(numbers)];
      } else {
        v = strings[random() % std::size(strings)];
      }
    });
    ++bench.g.world_updates;
    bench.pc.time().advance_to(bench.pc.time().now() + static_cast<Nanos>(random() % 100'000'000));
    ASSERT_EQ(state_json(bench.g, false), line_from_scratch(bench.g)) << "line " << line;
  }
}

}  // namespace
}  // namespace qolt
