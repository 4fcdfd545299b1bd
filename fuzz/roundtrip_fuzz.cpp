// Fuzzes the recording writer against the script reader: events made from the input are
// written as a recording is (the machine line, input lines, an end at most once) together with
// screenshot and state lines, and read back.
//
// Input: a machine line from the first 16 bytes (start time of day, speed), then events of a
// few bytes each, the first byte saying which: a key (one character but NUL, or NUL and a scan
// code), joystick readings, a button, a screenshot or state with a file name, or the end.
// Each event's time is the last one's plus a step from its bytes, to the nanosecond.
//
// Checked beside what the sanitizers catch:
//   - the text reads back as exactly the events written, times to the nanosecond, the speed to
//     the last bit, file names byte for byte;
//   - cut at any byte after its first line, as a crash cuts a recording, it reads back as the
//     events of its whole lines: a prefix, never an error nor another event.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/headless/script.hpp"
#include "host/recording.hpp"
#include "platform/machine_time.hpp"
#include "platform/pc.hpp"

namespace {

using qolt::Nanos;
using qolt::ScriptEvent;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "roundtrip_fuzz: %s\n", what);
  std::abort();
}

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return pos_ < size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint64_t word(int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | byte();
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool same_event(const ScriptEvent& a, const ScriptEvent& b) {
  return a.command == b.command && a.at == b.at && a.kind == b.kind && a.key == b.key && a.x == b.x && a.y == b.y &&
         a.button == b.button && a.down == b.down && a.file == b.file && a.start_time_of_day == b.start_time_of_day &&
         a.speed == b.speed;
}

// Collects what a recorder writes, line by line.
class LinesRecorder final : public qolt::ScriptRecorder {
 public:
  std::string text;
  std::vector<std::size_t> line_ends;  // the offset after each line's newline

 private:
  void write(const std::string& line) override {
    text += line;
    line_ends.push_back(text.size());
  }
  // Neither a rewind nor a load is made here.
  void cut_to(std::size_t size) override { text.resize(std::min(size, text.size())); }
  std::string keep_state(const std::string&) override { return ""; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  LinesRecorder rec;
  std::vector<ScriptEvent> written;
  // Room for every event at once (one needs at least two bytes): fewer allocations, which the
  // sanitizer makes slow.
  written.reserve(size / 2 + 2);
  rec.line_ends.reserve(size / 2 + 2);
  rec.text.reserve(size * 24 + 64);

  ScriptEvent machine;
  machine.command = ScriptEvent::Command::machine;
  machine.start_time_of_day = static_cast<Nanos>(in.word(6) % static_cast<std::uint64_t>(qolt::MachineTime::day));
  const double unit = static_cast<double>(in.word(8) >> 11) / 9007199254740992.0;  // [0, 1)
  machine.speed = qolt::PcConfig::min_speed + unit * (qolt::PcConfig::max_speed - qolt::PcConfig::min_speed);
  rec.start(machine.start_time_of_day, machine.speed);
  written.push_back(machine);

  constexpr Nanos last_time = 9'000'000'000LL * qolt::MachineTime::second;
  Nanos at = 0;
  bool ended = false;
  while (in.more() && !ended) {
    const std::uint8_t what = in.byte();
    const std::uint64_t step = in.word(what & 0x80 ? 5 : 1);
    at = static_cast<Nanos>(std::min<std::uint64_t>(static_cast<std::uint64_t>(at) + step, last_time));
    ScriptEvent ev;
    ev.at = at;
    switch (what % 6) {
      case 0: {
        const std::uint8_t a = in.byte(), b = in.byte();
        ev = ScriptEvent(a == 0 ? qolt::InputEvent::key_press(std::string{'\0', static_cast<char>(b == 0 ? 1 : b)})
                                : qolt::InputEvent::key_press(std::string(1, static_cast<char>(a))));
        break;
      }
      case 1: {
        const int x = in.byte(), y = in.byte();
        ev = ScriptEvent(qolt::InputEvent::stick(x, y));
        break;
      }
      case 2: {
        const std::uint8_t b = in.byte();
        ev = ScriptEvent(qolt::InputEvent::button_change(b & 1, (b & 2) != 0));
        break;
      }
      case 3:
      case 4: {
        // A file name of printable bytes (blanks, '#', quotes and backslashes too) or UTF-8.
        ev.command = what % 6 == 3 ? ScriptEvent::Command::screenshot : ScriptEvent::Command::state;
        const std::size_t length = in.byte() % 24 + 1;
        for (std::size_t i = 0; i < length; ++i) {
          const std::uint8_t c = in.byte();
          ev.file += static_cast<char>(c < 0x20 || c == 0x7f ? 'a' + c % 26 : c);
        }
        break;
      }
      default:
        ev = ScriptEvent(qolt::InputEvent::session_end());
        ended = true;
        break;
    }
    ev.at = at;
    if (ev.is(ScriptEvent::Command::input)) {
      rec.record(ev);
    } else {
      // Written the way the runner's own lines are; a recorder passes them through as they are.
      const std::string line = qolt::format_script_line(ev);
      rec.text += line;
      rec.line_ends.push_back(rec.text.size());
    }
    written.push_back(ev);
  }

  std::vector<ScriptEvent> back;
  qolt::ScriptError error;
  if (!qolt::parse_script(rec.text, back, error)) fail("a recording was refused");
  if (back.size() != written.size()) fail("a recording read back as another number of events");
  for (std::size_t i = 0; i < written.size(); ++i)
    if (!same_event(written[i], back[i])) fail("an event read back as another");

  // Cut after the first line, anywhere: the whole lines before the cut, and nothing else. Only
  // the line before the cut's and the cut one are read again, after the machine line (the
  // lines between would read as they did above).
  const std::size_t first_line = rec.line_ends.front();
  const std::size_t cut = first_line + (size == 0 ? 0 : data[size - 1] * 131u + size) % (rec.text.size() - first_line + 1);
  std::size_t whole = 0;  // lines that end at or before the cut
  while (whole < rec.line_ends.size() && rec.line_ends[whole] <= cut) ++whole;
  const std::size_t from_line = std::max<std::size_t>(1, whole == 0 ? 1 : whole - 1);
  const std::size_t from = rec.line_ends[from_line - 1];
  std::vector<ScriptEvent> part;
  if (!qolt::parse_script(rec.text.substr(0, first_line) + rec.text.substr(from, cut - from), part, error))
    fail("a cut recording was refused");
  if (part.size() != 1 + whole - from_line) fail("a cut recording read back as another number of events");
  if (!same_event(written[0], part[0])) fail("a cut recording's machine line read back as another");
  for (std::size_t i = 1; i < part.size(); ++i)
    if (!same_event(written[from_line + i - 1], part[i])) fail("a cut recording read back as other events");
  return 0;
}
