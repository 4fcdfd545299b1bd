#pragma once
// Draw scripts recoloured at compile time: the same strokes, with the colours of their colour
// commands passed through a colour map.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace qolt {

struct ColourChange {
  int from, to;
};

constexpr int recolour(int colour, std::span<const ColourChange> map) {
  for (const ColourChange& change : map) {
    if (change.from == colour) return change.to;
  }
  return colour;
}

// Hands `out`, one character at a time, the script that `pieces` make one after the other, with
// every colour command's colour passed through `map` (colours the map does not name stay).
// Where two colours that follow each other in the script become one, the second colour
// command is left out: the pen goes on in that colour.
template <typename Out>
constexpr void write_recoloured(std::initializer_list<std::string_view> pieces, std::span<const ColourChange> map,
                                Out out) {
  int last = -1;      // the colour of the script's last colour command,
  int last_new = -1;  // and what the map made of it
  for (std::string_view piece : pieces) {
    std::size_t i = 0;
    while (i < piece.size()) {
      if (piece[i] != 'C') {
        out(piece[i++]);
        continue;
      }
      int colour = 0;
      for (++i; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) colour = colour * 10 + (piece[i] - '0');
      const int changed = recolour(colour, map);
      if (changed != last_new || colour == last) {
        out('C');
        for (int unit = 100; unit >= 1; unit /= 10) {
          if (changed >= unit || unit == 1) out(static_cast<char>('0' + changed / unit % 10));
        }
      }
      last = colour;
      last_new = changed;
    }
  }
}

// A draw script made at compile time.
template <std::size_t length>
struct MadeScript {
  std::array<char, length> text{};
  constexpr operator std::string_view() const { return {text.data(), length}; }
};

// The script `pieces` make, recoloured through `map` (an array of ColourChange), as one script.
template <const auto& map, const std::string_view&... pieces>
constexpr auto recoloured = [] {
  constexpr std::size_t length = [] {
    std::size_t n = 0;
    write_recoloured({pieces...}, map, [&n](char) { ++n; });
    return n;
  }();
  MadeScript<length> script;
  std::size_t n = 0;
  write_recoloured({pieces...}, map, [&](char c) { script.text[n++] = c; });
  return script;
}();

}  // namespace qolt
