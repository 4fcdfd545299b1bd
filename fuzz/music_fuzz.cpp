// Fuzzes the music-command language and the play queue.
//
// Input: tune strings separated by newlines, played one after another on one player (the
// music state and the queue carry over, as in the game). After each tune machine time runs on
// by (first byte of the tune mod 64) x 20 ms, so background tunes may still be sounding, or
// have played out, when the next one is queued.
//
// Checked beside what the sanitizers catch:
//   - a refusal is told by try_play's result, and nothing is thrown (play throws
//     IllegalFunctionCall exactly there: tests/platform/music_test.cpp);
//   - the speaker's entries arrive in time order, back to back or after a silence, never
//     overlapping, each 1..65535 play-clock ticks long, silent or at least 37 Hz;
//   - at no instant are more than 38 entries queued and not yet finished;
//   - every entry a tune queued reaches the speaker, also when the tune is refused part way;
//   - a foreground tune returns with fewer than two ticks of its last entry left;
//   - tempo, length and octave stay in range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"
#include "platform/host.hpp"
#include "platform/machine_time.hpp"
#include "platform/music.hpp"

namespace {

using qolt::MusicPlayer;
using qolt::Nanos;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "music_fuzz: %s\n", what);
  std::abort();
}

// A speaker that records what it is given and checks it as it arrives.
class RecordingHost : public qolt::Host {
 public:
  explicit RecordingHost(const qolt::MachineTime& time) : time_(time) {}

  Nanos sync(qolt::Pc&, Nanos) override { return INT64_MAX; }

  void sound(const qolt::SoundEntry& e) override {
    const Nanos now = time_.now();
    if (e.duration <= 0) fail("an entry of no length");
    if (e.duration > MusicPlayer::ticks_to_ns(65'535) + 1) fail("an entry longer than 65535 ticks");
    if (e.frequency != 0.0 && e.frequency < 37.0 - 1e-9) fail("a tone below 37 Hz");
    if (e.start < last_end_) fail("an entry overlaps the one before");
    if (e.start < now) fail("an entry handed to the speaker after its start");
    last_end_ = e.start + e.duration;
    while (!unfinished_.empty() && unfinished_.front() <= now) unfinished_.pop_front();
    unfinished_.push_back(last_end_);
    if (unfinished_.size() > MusicPlayer::queue_capacity) fail("more than 38 entries queued");
    received.push_back(e);
  }

  std::vector<qolt::SoundEntry> received;
  Nanos last_end() const { return last_end_; }

 private:
  const qolt::MachineTime& time_;
  Nanos last_end_ = 0;
  std::deque<Nanos> unfinished_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  qolt::MachineTime time(12 * 3600 * qolt::MachineTime::second, 1.0);
  RecordingHost host(time);
  MusicPlayer player;

  std::size_t from = 0;
  while (from <= input.size()) {
    std::size_t to = input.find('\n', from);
    if (to == std::string_view::npos) to = input.size();
    const std::string_view tune = input.substr(from, to - from);
    from = to + 1;

    const std::size_t first = host.received.size();
    const Nanos t0 = time.now();
    bool refused = false;
    try {
      // The refusal as a return: an exception through the sanitizer's handling for every
      // refused tune took a large share of the time (play itself only adds the throw).
      refused = !player.try_play(tune, time, host);
    } catch (...) {
      fail("an exception escaped try_play");
    }
    if (time.now() < t0) fail("machine time ran backwards");

    // What the tune queued is exactly what reached the speaker during it.
    const std::vector<qolt::QueueEntry>& queued = player.last_entries();
    if (host.received.size() - first != queued.size()) fail("queued entries did not all reach the speaker");
    for (std::size_t i = 0; i < queued.size(); ++i) {
      const qolt::SoundEntry& e = host.received[first + i];
      if (queued[i].ticks < 1 || queued[i].ticks > 65'535) fail("an entry of 0 or more than 65535 ticks");
      if (e.frequency != queued[i].frequency) fail("the speaker got another frequency than queued");
      const Nanos nominal = MusicPlayer::ticks_to_ns(queued[i].ticks);
      if (e.duration < nominal - 1 || e.duration > nominal + 1) fail("the speaker got another length than queued");
    }

    const qolt::MusicState& s = player.state();
    if (s.tempo < 32 || s.tempo > 255 || s.length < 1 || s.length > 64 || s.octave < 0 || s.octave > 6)
      fail("music state out of range");
    if (!refused && s.foreground && host.last_end() > time.now() &&
        host.last_end() - time.now() >= MusicPlayer::ticks_to_ns(2))
      fail("a foreground tune returned before its end");

    const Nanos pause = tune.empty() ? 0 : (static_cast<unsigned char>(tune[0]) % 64) * 20'000'000;
    time.advance_to(time.now() + pause);
  }
  return 0;
}
