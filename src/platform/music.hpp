#pragma once
// The music-command language and the speaker's play queue.
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "platform/machine_time.hpp"

namespace qolt {

enum class Articulation : std::uint8_t { normal, legato, staccato };

// Carries over from one tune to the next for the whole run.
struct MusicState {
  int tempo = 120;
  int length = 4;
  int octave = 4;
  Articulation articulation = Articulation::normal;
  bool foreground = true;
  bool operator==(const MusicState&) const = default;
};

// One queued entry: a tone of `frequency` Hz (the timer's real output) or a silence (0).
struct QueueEntry {
  double frequency = 0.0;
  int ticks = 0;  // play-clock ticks of 2048/1193182 s
  bool operator==(const QueueEntry&) const = default;
};

class MusicReader;

// What the player and the speaker remember from one tune to the next: the settings, the queue,
// and the entries handed to the speaker that may still sound.
struct MusicPlayerState {
  MusicState music;
  std::vector<QueueEntry> last_entries;  // every entry the last play queued
  std::vector<QueueEntry> waiting;       // queued, playback not started yet
  Nanos speaker_free_at = 0;  // machine time at which the entries already queued have sounded
  std::deque<Nanos> queued_ends;  // end times of the entries still in the queue
  // The current run of back-to-back entries: when it began and how many ticks it holds so far.
  // Entry boundaries come from the run's cumulative tick count, so long runs never drift.
  Nanos run_start = 0;
  std::int64_t run_ticks = 0;
  // The entries handed to the speaker, oldest first, from the last one that had not ended when
  // another was handed over: a run taken up again from a save state sounds them on.
  std::deque<SoundEntry> handed;
  bool operator==(const MusicPlayerState&) const = default;
};

class MusicPlayer {
 public:
  static constexpr std::size_t queue_capacity = 38;

  // Queues the tune's entries and sounds them through the host; in foreground mode machine
  // time runs on until the tune has ended. Refuses an invalid string with IllegalFunctionCall
  // at the offending command (what was queued before it still plays).
  void play(std::string_view tune, MachineTime& time, Host& host);
  // The same, telling a refusal by returning false instead (the player is then left as play
  // leaves it when it throws).
  bool try_play(std::string_view tune, MachineTime& time, Host& host);

  const MusicState& state() const { return st_.music; }
  // Every entry the last play queued, in order (for tests and the sound test's figures).
  const std::vector<QueueEntry>& last_entries() const { return st_.last_entries; }
  // The machine time at which everything handed to the speaker so far has sounded (the
  // speaker is silent from then on unless another tune is played).
  Nanos sounding_until() const { return st_.speaker_free_at; }
  // The entries handed to the speaker that still sound after machine time `t`.
  std::vector<SoundEntry> sounding_after(Nanos t) const;

  // For save states: the whole state, and a return to one taken earlier.
  const MusicPlayerState& whole_state() const { return st_; }
  void restore(const MusicPlayerState& state) { st_ = state; }

  // The length of `ticks` play-clock ticks in nanoseconds, rounded down.
  static Nanos ticks_to_ns(std::int64_t ticks);

 private:
  // The tune's commands up to its end (true) or to the first refused one (false).
  bool play_commands(MusicReader& in, MachineTime& time, Host& host);
  // One command each, after its letter; false when it is refused.
  bool play_note(char letter, MusicReader& in, MachineTime& time, Host& host);
  bool play_note_number(MusicReader& in, MachineTime& time, Host& host);
  bool play_pause(MusicReader& in, MachineTime& time, Host& host);
  bool set_number(char command, MusicReader& in);
  bool set_style(MusicReader& in);
  // Adds one entry to the queue, waiting for room when it is full.
  void add_entry(const QueueEntry& entry, MachineTime& time, Host& host);
  // Starts the entries that wait for playback, back to back from now.
  void start_playback(Nanos now, Host& host);
  // Hands one entry to the speaker right after the entries already sounding.
  void schedule(const QueueEntry& entry, Nanos now, Host& host);
  // Frees the queue slots of the entries that have finished by `now`.
  void drop_finished(Nanos now);
  // The articulated entries of one note of `units` units.
  void add_note(double frequency, int units, MachineTime& time, Host& host);

  MusicPlayerState st_;
};

}  // namespace qolt
