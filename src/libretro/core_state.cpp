/*
 * Packs and unpacks the core's save state as a state file, the padding mark, the core's own framed
 * bytes and zeros. Numbers are stored low byte first, whatever the host's byte order. Reading lets
 * decode_state judge the file before anything else, then uses the body length in the file's header
 * to find where the core's part begins.
 */
#include "libretro/core_state.hpp"

#include <cstring>

#include "host/fnv1a.hpp"
#include "host/state_file.hpp"

namespace qolt {

namespace {

// The file's header: magic (8), version (4), flags (4), the body's length (8), its checksum (8).
constexpr std::size_t file_header = 32;
// After the mark: the length of the core's bytes (4), the bytes, their checksum (8).
constexpr std::size_t own_frame = 4 + 8;

// The caller makes sure that `at + n` lies inside `b`. Without the unsigned cast a byte such as
// 0x80 would be sign-extended over the higher ones.
std::uint64_t little(std::string_view b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= std::uint64_t{static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)])} << (8 * i);
  return v;
}

void put_little(char* p, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

bool write_core_state(std::string_view file, std::string_view own, void* out, std::size_t size) {
  const std::size_t used = file.size() + state_padding_mark.size() + own_frame + own.size();
  if (used > size) return false;
  char* p = static_cast<char*>(out);
  std::memcpy(p, file.data(), file.size());
  p += file.size();
  std::memcpy(p, state_padding_mark.data(), state_padding_mark.size());
  p += state_padding_mark.size();
  put_little(p, own.size(), 4);
  std::memcpy(p + 4, own.data(), own.size());
  put_little(p + 4 + own.size(), fnv1a(fnv_offset, own.data(), own.size()), 8);
  std::memset(static_cast<char*>(out) + used, 0, size - used);
  return true;
}

std::string_view core_state_file(std::string_view bytes) {
  // The body length sits at offset 16, after 8 + 4 + 4 bytes of header, so a body of 1000 bytes
  // makes a file of 1032.
  return bytes.substr(0, file_header + static_cast<std::size_t>(little(bytes, 16, 8)));
}

bool read_core_state(std::string_view bytes, SavedMoment& moment, std::string& own, std::string* error) {
  if (!bytes.starts_with(std::string_view("QOLTSAVE", 8))) {
    if (error) *error = "not a QOLT save state";
    return false;
  }
  if (!decode_state(bytes, moment, error)) return false;
  own.clear();
  // decode_state took the file and what follows it only if that starts with the mark.
  const std::size_t end = core_state_file(bytes).size();
  // Nothing follows the file, so `own` stays empty and the state is still good.
  if (end == bytes.size()) return true;
  const std::string_view rest = bytes.substr(end + state_padding_mark.size());
  const std::size_t length = rest.size() < own_frame ? SIZE_MAX : static_cast<std::size_t>(little(rest, 0, 4));
  if (length > rest.size() - own_frame ||
      little(rest, 4 + length, 8) != fnv1a(fnv_offset, rest.data() + 4, length)) {
    if (error) *error = "the core's part of the state is damaged";
    // decode_state has already filled the moment; clearing it keeps a refused state from leaving
    // half a result behind.
    moment = SavedMoment{};
    return false;
  }
  own.assign(rest.substr(4, length));
  return true;
}

}  // namespace qolt
