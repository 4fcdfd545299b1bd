#include "platform/music.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/errors.hpp"

namespace qolt {

namespace {

constexpr std::int64_t pit_hz = 1'193'182;  // the timer's input clock
// One play-clock tick lasts 2048 timer cycles: tick_ns_times_pit_hz / pit_hz nanoseconds.
constexpr std::int64_t tick_ns_times_pit_hz = 2048 * MachineTime::second;
constexpr int divisor_base = 1'193'180;  // the timer is given the divisor 1193180 div f
constexpr int lowest_frequency = 37;     // Hz
constexpr int longest_units = 65'535;

// Note frequencies in octave 6, C = 1 ... B = 12 (index 0 unused).
constexpr std::array<int, 13> octave6_hz{0,    4186, 4435, 4699, 4978, 5274, 5588,
                                         5920, 6272, 6645, 7040, 7459, 7902};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The nominal frequency of note `note` (1..12) in octave `octave` (0..6): the octave-6 value
// halved once per octave below, an exact half rounding up.
int note_frequency(int note, int octave) {
  const int shift = 6 - octave;
  const int f6 = octave6_hz[static_cast<std::size_t>(note)];
  return shift == 0 ? f6 : (f6 + (1 << (shift - 1))) >> shift;
}

// What the speaker really sounds for a nominal frequency: the timer divides its input clock
// by the whole divisor 1193180 div f.
double sounded_frequency(int f) {
  return static_cast<double>(pit_hz) / static_cast<double>(divisor_base / f);
}

int ticks_of_units(int units) { return units + units / 2; }

// A number that must be given, within low..high; none if it is refused.
std::optional<int> required(std::optional<int> n, int low, int high) {
  if (!n || *n < low || *n > high) return std::nullopt;
  return n;
}

// The units of a note or rest of length n at the given tempo, lengthened by its dots: each dot
// adds half of what the previous one added. None when that is longer than the longest entry.
std::optional<int> units_of(int tempo, int length, int dots) {
  int d = 96'000 / (tempo * length);
  int half = d;
  for (int i = 0; i < dots && half > 0; ++i) {
    half /= 2;
    d += half;
    if (d > longest_units) return std::nullopt;
  }
  return d;
}

}  // namespace

// Reads a tune string: blanks and tabs are skipped anywhere, lower case counts as upper case,
// numbers are runs of decimal digits.
class MusicReader {
 public:
  explicit MusicReader(std::string_view text) : text_(text) {}

  bool at_end() {
    skip_blanks();
    return pos_ >= text_.size();
  }
  // The next character that is not a blank, upper-cased; '\0' at the end of the string.
  char peek() {
    skip_blanks();
    return pos_ < text_.size() ? upper(text_[pos_]) : '\0';
  }
  char next() {
    char c = peek();
    ++pos_;
    return c;
  }

  // The number after a command letter, if one is given. None is given when the string ends or
  // a letter follows, or when no digit follows. Blanks may stand between the digits. Five digits
  // at most: a fifth digit followed by anything at all is refused (`refused` is set). A ";"
  // right after the digits belongs to the number.
  std::optional<int> number(bool& refused) {
    if (at_end() || is_letter(text_[pos_])) return std::nullopt;
    int value = 0;
    int digits = 0;
    while (!at_end() && is_digit(text_[pos_])) {
      if (digits == 5) {
        refused = true;
        return std::nullopt;
      }
      value = value * 10 + (text_[pos_] - '0');
      ++digits;
      ++pos_;
    }
    if (digits == 0) return std::nullopt;
    if (digits == 5 && !at_end()) {
      refused = true;
      return std::nullopt;
    }
    if (!at_end() && text_[pos_] == ';') ++pos_;
    return value;
  }

  // Any run of dots (blanks between them allowed).
  int dots() {
    int count = 0;
    while (peek() == '.') {
      ++pos_;
      ++count;
    }
    return count;
  }

 private:
  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

Nanos MusicPlayer::ticks_to_ns(std::int64_t ticks) {
  // Split so that the product stays within 64 bits for any tick count.
  return (ticks / pit_hz) * tick_ns_times_pit_hz + (ticks % pit_hz) * tick_ns_times_pit_hz / pit_hz;
}

void MusicPlayer::drop_finished(Nanos now) {
  while (!st_.queued_ends.empty() && st_.queued_ends.front() <= now) st_.queued_ends.pop_front();
}

void MusicPlayer::schedule(const QueueEntry& entry, Nanos now, Host& host) {
  if (st_.speaker_free_at <= now) {
    // The speaker has fallen silent: a new run begins now.
    st_.run_start = now;
    st_.run_ticks = 0;
  }
  const Nanos start = st_.run_start + ticks_to_ns(st_.run_ticks);
  st_.run_ticks += entry.ticks;
  const Nanos end = st_.run_start + ticks_to_ns(st_.run_ticks);
  st_.speaker_free_at = end;
  st_.queued_ends.push_back(end);
  const SoundEntry sound{start, end - start, entry.frequency};
  while (!st_.handed.empty() && st_.handed.front().start + st_.handed.front().duration <= now) st_.handed.pop_front();
  st_.handed.push_back(sound);
  host.sound(sound);
}

std::vector<SoundEntry> MusicPlayer::sounding_after(Nanos t) const {
  std::vector<SoundEntry> out;
  for (const SoundEntry& e : st_.handed)
    if (e.start + e.duration > t) out.push_back(e);
  return out;
}

void MusicPlayer::start_playback(Nanos now, Host& host) {
  for (const QueueEntry& entry : st_.waiting) schedule(entry, now, host);
  st_.waiting.clear();
}

void MusicPlayer::add_entry(const QueueEntry& entry, MachineTime& time, Host& host) {
  st_.last_entries.push_back(entry);
  drop_finished(time.now());
  if (st_.queued_ends.size() + st_.waiting.size() >= queue_capacity) {
    // A full queue starts playing at once, and the tune waits until its first entry is done.
    start_playback(time.now(), host);
    time.advance_to(st_.queued_ends.front());
    drop_finished(time.now());
  }
  if (st_.waiting.empty() && st_.speaker_free_at > time.now()) {
    // The speaker is still sounding earlier entries: this one follows them directly.
    schedule(entry, time.now(), host);
  } else {
    st_.waiting.push_back(entry);
  }
}

void MusicPlayer::add_note(double frequency, int units, MachineTime& time, Host& host) {
  int tone = units;
  int gap = 0;
  switch (st_.music.articulation) {
    case Articulation::normal:
      tone = std::max(1, 7 * units / 8);
      gap = units / 8;
      break;
    case Articulation::staccato:
      tone = std::max(1, 3 * units / 4);
      gap = units / 4;
      break;
    case Articulation::legato:
      break;
  }
  add_entry(QueueEntry{frequency, ticks_of_units(tone)}, time, host);
  if (gap != 0) add_entry(QueueEntry{0.0, ticks_of_units(gap)}, time, host);
}

void MusicPlayer::play(std::string_view tune, MachineTime& time, Host& host) {
  if (!try_play(tune, time, host)) throw IllegalFunctionCall{};
}

bool MusicPlayer::try_play(std::string_view tune, MachineTime& time, Host& host) {
  st_.last_entries.clear();
  MusicReader in(tune);
  const bool valid = play_commands(in, time, host);
  // What was queued before a bad command still plays.
  start_playback(time.now(), host);
  if (!valid) return false;
  if (st_.music.foreground && st_.speaker_free_at > time.now()) {
    // The program waits until the last entry is sounding with less than two ticks of it left.
    time.advance_to(st_.run_start + ticks_to_ns(st_.run_ticks - 1));
  }
  return true;
}

// Carries out the tune's commands up to its end (true) or up to the first that is refused
// (false). A refusal is a return, not an exception, so that it costs nothing special.
// A note by its letter: C D E F G A B are notes 1 3 5 6 8 10 12; sharps and flats step one up
// or down, but there is no C flat, F flat, B sharp or E sharp.
bool MusicPlayer::play_note(char letter, MusicReader& in, MachineTime& time, Host& host) {
  static constexpr std::array<int, 7> natural{10, 12, 1, 3, 5, 6, 8};  // A..G
  int note = natural[static_cast<std::size_t>(letter - 'A')];
  const char accidental = in.peek();
  if (accidental == '#' || accidental == '+') {
    if (letter == 'B' || letter == 'E') return false;
    in.next();
    ++note;
  } else if (accidental == '-') {
    if (letter == 'C' || letter == 'F') return false;
    in.next();
    --note;
  }
  bool refused = false;
  int length = st_.music.length;
  const std::optional<int> own = in.number(refused);
  if (refused) return false;
  if (own) {
    if (*own > 64) return false;
    if (*own != 0) length = *own;
  }
  const std::optional<int> units = units_of(st_.music.tempo, length, in.dots());
  if (!units) return false;
  const int f = note_frequency(note, st_.music.octave);
  if (f < lowest_frequency) return false;
  add_note(sounded_frequency(f), *units, time, host);
  return true;
}

// N and a note number 1..84 (0: a rest of the current length).
bool MusicPlayer::play_note_number(MusicReader& in, MachineTime& time, Host& host) {
  bool refused = false;
  const std::optional<int> given = in.number(refused);
  const std::optional<int> n = required(given, 0, 84);
  if (refused || !n) return false;
  const std::optional<int> units = units_of(st_.music.tempo, st_.music.length, 0);
  if (!units) return false;
  if (*n == 0) {
    add_entry(QueueEntry{0.0, ticks_of_units(*units)}, time, host);
    return true;
  }
  const int f = note_frequency((*n - 1) % 12 + 1, (*n - 1) / 12);
  if (f < lowest_frequency) return false;
  add_note(sounded_frequency(f), *units, time, host);
  return true;
}

// P and a length 0..64, with its dots: a rest (P0 is none).
bool MusicPlayer::play_pause(MusicReader& in, MachineTime& time, Host& host) {
  bool refused = false;
  const std::optional<int> given = in.number(refused);
  const std::optional<int> n = required(given, 0, 64);
  if (refused || !n) return false;
  const int dots = in.dots();
  if (*n == 0) return true;
  const std::optional<int> units = units_of(st_.music.tempo, *n, dots);
  if (!units) return false;
  add_entry(QueueEntry{0.0, ticks_of_units(*units)}, time, host);
  return true;
}

// O, L and T set the octave 0..6, the length 1..64 and the tempo (its low byte, 32 or more).
bool MusicPlayer::set_number(char command, MusicReader& in) {
  bool refused = false;
  const std::optional<int> given = in.number(refused);
  if (refused) return false;
  if (command == 'T') {
    if (!given || (*given & 0xFF) < 32) return false;
    st_.music.tempo = *given & 0xFF;
    return true;
  }
  const std::optional<int> n = command == 'O' ? required(given, 0, 6) : required(given, 1, 64);
  if (!n) return false;
  (command == 'O' ? st_.music.octave : st_.music.length) = *n;
  return true;
}

// M and a letter: normal, legato or staccato notes, foreground or background playing.
bool MusicPlayer::set_style(MusicReader& in) {
  switch (in.next()) {
    case 'N': st_.music.articulation = Articulation::normal; return true;
    case 'L': st_.music.articulation = Articulation::legato; return true;
    case 'S': st_.music.articulation = Articulation::staccato; return true;
    case 'F': st_.music.foreground = true; return true;
    case 'B': st_.music.foreground = false; return true;
    default: return false;
  }
}

bool MusicPlayer::play_commands(MusicReader& in, MachineTime& time, Host& host) {
  while (!in.at_end()) {
    time.charge(time.costs().music_command);
    const char command = in.next();
    bool ok = true;
    switch (command) {
      case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G':
        ok = play_note(command, in, time, host);
        break;
      case 'N': ok = play_note_number(in, time, host); break;
      case 'P': ok = play_pause(in, time, host); break;
      case 'O': case 'L': case 'T': ok = set_number(command, in); break;
      case '<': st_.music.octave = std::max(0, st_.music.octave - 1); break;
      case '>': st_.music.octave = std::min(6, st_.music.octave + 1); break;
      case 'M': ok = set_style(in); break;
      default: ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace qolt
