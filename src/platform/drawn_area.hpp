#pragma once
// What of the screen's 320x200 pixels an operation drew on: a set of rows, and in each row the
// columns from its leftmost to its rightmost drawn pixel. A presenter compares only those with
// what it showed.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace qolt {

// A set of the screen's rows, one bit each.
struct RowSet {
  static constexpr int rows = 200;
  std::array<std::uint64_t, 4> bits{};

  bool has(int y) const { return (bits[static_cast<std::size_t>(y) >> 6] >> (y & 63)) & 1; }
  bool empty() const { return (bits[0] | bits[1] | bits[2] | bits[3]) == 0; }
  // Adds the rows first..last-1, clipped to the screen, a word at a time.
  void add(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rows);
    for (int word = first >> 6; first < last; ++word) {
      const int end = std::min(last, (word + 1) * 64);
      const int n = end - first;
      const std::uint64_t ones = n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1);
      bits[static_cast<std::size_t>(word)] |= ones << (first & 63);
      first = end;
    }
  }
  void add(const RowSet& more) {
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] |= more.bits[i];
  }
  void clear() { bits = {}; }
  // Calls f(y) for each row of the set, top to bottom.
  template <typename F>
  void for_each(F f) const {
    for (std::size_t i = 0; i < bits.size(); ++i) {
      for (std::uint64_t b = bits[i]; b != 0; b &= b - 1) f(static_cast<int>(i * 64) + std::countr_zero(b));
    }
  }
};

// Columns [from, to) of one row.
struct RowSpan {
  std::uint16_t row, from, to;
};

class DrawnArea {
 public:
  static constexpr int rows = RowSet::rows;
  static constexpr int columns = 320;

  DrawnArea() { add_all(); }

  // Rows first..last-1, columns from..to-1 (both clipped to the screen).
  void add(int first, int last, int from = 0, int to = columns) {
    first = std::max(first, 0);
    last = std::min(last, rows);
    from = std::max(from, 0);
    to = std::min(to, columns);
    if (first >= last || from >= to) return;
    set_.add(first, last);
    for (int y = first; y < last; ++y) widen(y, from, to);
  }
  void add(const RowSpan& s) {
    if (s.row >= rows || s.from >= s.to) return;
    set_.add(s.row, s.row + 1);
    widen(s.row, std::min<int>(s.from, columns), std::min<int>(s.to, columns));
  }
  void add_all() { add(0, rows); }
  void clear() {
    set_.clear();
    from_.fill(columns);
    to_.fill(0);
  }

  const RowSet& rows_drawn() const { return set_; }
  bool empty() const { return set_.empty(); }
  // The columns drawn on in row y (from >= to: none).
  int from(int y) const { return from_[static_cast<std::size_t>(y)]; }
  int to(int y) const { return to_[static_cast<std::size_t>(y)]; }

 private:
  void widen(int y, int from, int to) {
    auto& f = from_[static_cast<std::size_t>(y)];
    auto& t = to_[static_cast<std::size_t>(y)];
    f = static_cast<std::uint16_t>(std::min<int>(f, from));
    t = static_cast<std::uint16_t>(std::max<int>(t, to));
  }

  RowSet set_;
  std::array<std::uint16_t, rows> from_{};
  std::array<std::uint16_t, rows> to_{};
};

}  // namespace qolt
