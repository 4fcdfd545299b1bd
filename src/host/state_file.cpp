#include "host/state_file.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

#include "host/fnv1a.hpp"
#include "host/script_words.hpp"

namespace qolt {

namespace {

constexpr char magic[8] = {'Q', 'O', 'L', 'T', 'S', 'A', 'V', 'E'};
constexpr std::size_t header_bytes = 8 + 4 + 4 + 8 + 8;  // magic, version, flags, length, checksum
// Bounds of what a file may hold, far above anything the game makes.
constexpr std::uint32_t max_string = 4096;
constexpr std::uint32_t max_entries = 1u << 16;
constexpr std::uint32_t max_inputs = 1u << 20;

std::uint64_t checksum_of(std::string_view bytes) { return fnv1a(fnv_offset, bytes.data(), bytes.size()); }

class Writer {
 public:
  std::string out;
  void u8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    u32(b);
  }
  void f64(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    u64(b);
  }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void bytes(const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
  void str(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out += s;
  }
};

// Reads the payload; the first fault stops it and says what was wrong.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  std::string fault;
  bool ok() const { return fault.empty(); }
  void fail(const std::string& what) {
    if (fault.empty()) fault = what;
  }
  bool take(std::size_t n) {
    if (!ok()) return false;
    if (in_.size() - at_ < n) {
      fail("it ends too soon");
      return false;
    }
    return true;
  }
  std::uint8_t u8() {
    if (!take(1)) return 0;
    return static_cast<std::uint8_t>(in_[at_++]);
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    if (!take(4)) return 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<std::uint8_t>(in_[at_++])} << (8 * i);
    return v;
  }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    if (!take(8)) return 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{static_cast<std::uint8_t>(in_[at_++])} << (8 * i);
    return v;
  }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  float f32() {
    const std::uint32_t b = u32();
    float v;
    std::memcpy(&v, &b, 4);
    return v;
  }
  double f64() {
    const std::uint64_t b = u64();
    double v;
    std::memcpy(&v, &b, 8);
    return v;
  }
  bool boolean() {
    const std::uint8_t v = u8();
    if (v > 1) fail("a yes-or-no field holds " + std::to_string(v));
    return v == 1;
  }
  void bytes(void* p, std::size_t n) {
    if (!take(n)) return;
    std::memcpy(p, in_.data() + at_, n);
    at_ += n;
  }
  std::string str(std::uint32_t most = max_string) {
    const std::uint32_t n = u32();
    if (n > most) fail("a text of " + std::to_string(n) + " bytes");
    if (!take(n)) return {};
    std::string s(in_.substr(at_, n));
    at_ += n;
    return s;
  }
  std::uint32_t count(std::uint32_t most, const char* what) {
    const std::uint32_t n = u32();
    if (n > most) fail(std::to_string(n) + " " + what);
    return ok() ? n : 0;
  }
  // Checks a value against its range.
  template <typename T>
  T within(T v, T low, T high, const char* what) {
    if (!(v >= low && v <= high)) fail(std::string(what) + " out of range");
    return v;
  }
  bool at_end() const { return at_ == in_.size(); }

 private:
  std::string_view in_;
  std::size_t at_ = 0;
};

// --- The parts of a keyframe, written and read in the same order ---

void put_screen(Writer& w, const ScreenContents& c) {
  w.u8(static_cast<std::uint8_t>(c.mode));
  w.i32(c.columns);
  w.i32(c.row);
  w.i32(c.column);
  w.i32(c.text_colour);
  w.bytes(c.pixels.data(), c.pixels.size());
  for (const Rgb6& p : c.palette) w.u8(p.r), w.u8(p.g), w.u8(p.b);
  for (const TextCell& cell : c.cells) w.u8(static_cast<std::uint8_t>(cell.ch)), w.u8(cell.colour);
  const DrawState& d = c.draw;
  w.i32(d.pen_x), w.i32(d.pen_y), w.u8(d.frac_x), w.u8(d.frac_y), w.u8(d.colour);
  w.boolean(d.blind), w.boolean(d.stay), w.boolean(d.turned);
  w.f32(d.turn_c), w.f32(d.turn_m), w.f32(d.turn_s), w.i32(d.scale);
}

void get_screen(Reader& r, ScreenContents& c) {
  c.mode = static_cast<ScreenMode>(r.within<int>(r.u8(), 0, 2, "the screen mode"));
  c.columns = r.i32();
  // The width goes with the mode: 40 columns over the 256-colour screen, 80 over the two-colour
  // one, either in text mode (a text cell is drawn at its column's pixels).
  const bool width_fits = c.mode == ScreenMode::graphics256 ? c.columns == 40
                          : c.mode == ScreenMode::graphics2 ? c.columns == 80
                                                            : c.columns == 40 || c.columns == 80;
  if (!width_fits) r.fail("the text width out of range");
  c.row = r.within(r.i32(), 1, Screen::text_rows, "the text row");
  c.column = r.within(r.i32(), 1, c.columns, "the text column");
  c.text_colour = r.within(r.i32(), 0, 255, "the text colour");
  r.bytes(c.pixels.data(), c.pixels.size());
  for (Rgb6& p : c.palette) {
    p.r = r.within<std::uint8_t>(r.u8(), 0, 63, "a palette level");
    p.g = r.within<std::uint8_t>(r.u8(), 0, 63, "a palette level");
    p.b = r.within<std::uint8_t>(r.u8(), 0, 63, "a palette level");
  }
  for (TextCell& cell : c.cells) cell.ch = static_cast<char>(r.u8()), cell.colour = r.u8();
  DrawState& d = c.draw;
  d.pen_x = static_cast<std::int16_t>(r.within(r.i32(), -32768, 32767, "the pen"));
  d.pen_y = static_cast<std::int16_t>(r.within(r.i32(), -32768, 32767, "the pen"));
  d.frac_x = r.u8(), d.frac_y = r.u8(), d.colour = r.u8();
  d.blind = r.boolean(), d.stay = r.boolean(), d.turned = r.boolean();
  // A turn's coefficients are a cosine and sines scaled by the pixels' aspect.
  d.turn_c = r.within(r.f32(), -2.0f, 2.0f, "the pen's turn");
  d.turn_m = r.within(r.f32(), -2.0f, 2.0f, "the pen's turn");
  d.turn_s = r.within(r.f32(), -2.0f, 2.0f, "the pen's turn");
  d.scale = r.within(r.i32(), 0, 255, "the drawing scale");
}

void put_entries(Writer& w, const std::vector<QueueEntry>& entries) {
  w.u32(static_cast<std::uint32_t>(entries.size()));
  for (const QueueEntry& e : entries) w.f64(e.frequency), w.i32(e.ticks);
}

void get_entries(Reader& r, std::vector<QueueEntry>& entries) {
  entries.resize(r.count(max_entries, "queue entries"));
  for (QueueEntry& e : entries) {
    e.frequency = r.f64();
    e.ticks = r.within(r.i32(), 0, 65535, "a note's length");
    if (!(e.frequency >= 0 && e.frequency < 1e6)) r.fail("a note's pitch out of range");
  }
}

void put_music(Writer& w, const MusicPlayerState& m) {
  w.i32(m.music.tempo), w.i32(m.music.length), w.i32(m.music.octave);
  w.u8(static_cast<std::uint8_t>(m.music.articulation));
  w.boolean(m.music.foreground);
  put_entries(w, m.last_entries);
  put_entries(w, m.waiting);
  w.i64(m.speaker_free_at);
  w.u32(static_cast<std::uint32_t>(m.queued_ends.size()));
  for (Nanos t : m.queued_ends) w.i64(t);
  w.i64(m.run_start);
  w.i64(m.run_ticks);
  w.u32(static_cast<std::uint32_t>(m.handed.size()));
  for (const SoundEntry& e : m.handed) w.i64(e.start), w.i64(e.duration), w.f64(e.frequency);
}

// The speaker's times lie around the keyframe's: up to a day before it, and no further ahead
// than a full queue of the longest notes (38 of 65535 play-clock ticks, under two hours).
// (In 128 bits: after a refused field, `now` may be anything.)
bool near(Nanos t, Nanos now) {
  __extension__ typedef __int128 Wide;
  return Wide{t} >= Wide{now} - MachineTime::day && Wide{t} <= Wide{now} + Wide{2 * 3600} * MachineTime::second;
}

void get_music(Reader& r, MusicPlayerState& m, Nanos now) {
  m.music.tempo = r.within(r.i32(), 32, 255, "the tempo");
  m.music.length = r.within(r.i32(), 1, 64, "the note length");
  m.music.octave = r.within(r.i32(), 0, 6, "the octave");
  m.music.articulation = static_cast<Articulation>(r.within<int>(r.u8(), 0, 2, "the articulation"));
  m.music.foreground = r.boolean();
  get_entries(r, m.last_entries);
  get_entries(r, m.waiting);
  if (m.waiting.size() > MusicPlayer::queue_capacity) r.fail("more waiting notes than the queue holds");
  m.speaker_free_at = r.i64();
  m.queued_ends.resize(r.count(MusicPlayer::queue_capacity, "queued notes"));
  for (Nanos& t : m.queued_ends) t = r.i64();
  m.run_start = r.i64();
  bool times_near = near(m.speaker_free_at, now) && near(m.run_start, now);
  for (Nanos t : m.queued_ends) times_near = times_near && near(t, now);
  m.run_ticks = r.within<std::int64_t>(r.i64(), 0, std::int64_t{1} << 40, "the speaker's run");
  m.handed.resize(r.count(max_entries, "sounding notes"));
  for (SoundEntry& e : m.handed) {
    e.start = r.i64(), e.duration = r.within<Nanos>(r.i64(), 0, MachineTime::day, "a note's length");
    e.frequency = r.f64();
    if (!(e.frequency >= 0 && e.frequency < 1e6)) r.fail("a note's pitch out of range");
    times_near = times_near && near(e.start, now);
  }
  if (!times_near) r.fail("the speaker's times lie far from the keyframe's");
}

void put_joystick(Writer& w, const JoystickState& j) {
  w.boolean(j.attached), w.boolean(j.sampling), w.i64(j.sampled_to), w.i64(j.next_tick);
  for (int v : j.readings) w.i32(v);
  for (int v : j.axes) w.i32(v);
  for (bool v : j.down) w.boolean(v);
  for (bool v : j.latches) w.boolean(v);
}

void get_joystick(Reader& r, JoystickState& j) {
  j.attached = r.boolean(), j.sampling = r.boolean(), j.sampled_to = r.i64(), j.next_tick = r.i64();
  for (int& v : j.readings) v = r.within(r.i32(), 0, 255, "a stick reading");
  for (int& v : j.axes) v = r.within(r.i32(), 0, 255, "a stick position");
  for (bool& v : j.down) v = r.boolean();
  for (bool& v : j.latches) v = r.boolean();
}

void put_input(Writer& w, const InputEvent& e) {
  w.i64(e.at);
  w.u8(static_cast<std::uint8_t>(e.kind));
  w.str(e.key);
  w.i32(e.x), w.i32(e.y), w.i32(e.button), w.boolean(e.down);
}

void get_input(Reader& r, InputEvent& e) {
  e.at = r.i64();
  e.kind = static_cast<InputEvent::Kind>(r.within<int>(r.u8(), 0, 2, "an input's kind"));  // no `end` in a state
  e.key = r.str(2);
  if (e.kind == InputEvent::Kind::key && e.key.empty()) r.fail("an empty key");
  e.x = r.within(r.i32(), 0, 255, "a stick reading");
  e.y = r.within(r.i32(), 0, 255, "a stick reading");
  e.button = r.within(r.i32(), 0, 1, "a button");
  e.down = r.boolean();
}

// The game's pictures: none yet (before start-up built them) or the ones start-up builds.
const SpriteCatalogue& built_catalogue() {
  static const SpriteCatalogue built = [] {
    MachineTime time(0, 1.0);
    Screen screen(time);
    screen.set_mode(ScreenMode::graphics256);
    SpriteCatalogue c;
    build_catalogue(screen, c);
    return c;
  }();
  return built;
}

bool same_pictures(const SpriteCatalogue& a, const SpriteCatalogue& b) {
  for (int i = 0; i < sprite_count; ++i)
    if (a[static_cast<SpriteId>(i)].block() != b[static_cast<SpriteId>(i)].block()) return false;
  return true;
}

}  // namespace

std::string encode_state(const SavedMoment& m) {
  Writer w;
  const Keyframe& k = *m.keyframe;
  w.i64(m.moment);
  w.u8(static_cast<std::uint8_t>(k.at.routine));
  w.u8(static_cast<std::uint8_t>(k.at.where));
  w.i64(k.pc.config.start_time_of_day);
  w.f64(k.pc.config.speed);
  w.i64(k.pc.now);
  put_screen(w, k.pc.screen);
  // The pictures are the ones start-up builds, or none yet (a flag says which), or else, should
  // a state ever hold others, their blocks as they are.
  if (same_pictures(k.pc.sprites, built_catalogue())) {
    w.u8(1);
  } else if (same_pictures(k.pc.sprites, SpriteCatalogue{})) {
    w.u8(0);
  } else {
    w.u8(2);
    for (int i = 0; i < sprite_count; ++i) {
      const std::vector<std::uint8_t>& block = k.pc.sprites[static_cast<SpriteId>(i)].block();
      w.bytes(block.data(), block.size());
    }
  }
  put_music(w, k.pc.music);
  w.u32(static_cast<std::uint32_t>(k.pc.keys.size()));
  for (const std::string& key : k.pc.keys) w.str(key);
  put_joystick(w, k.pc.joystick);
  for_each_field(k.game, [&w](const char*, const auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
      w.str(v);
    } else {
      w.f32(v);
    }
  });
  w.u64(k.world_updates);
  w.u32(static_cast<std::uint32_t>(m.inputs.size()));
  for (const InputEvent& e : m.inputs) put_input(w, e);
  return state_file_with_body(w.out);
}

std::string state_file_with_body(std::string_view body) {
  Writer file;
  file.bytes(magic, sizeof magic);
  file.u32(state_file_version);
  file.u32(0);
  file.u64(body.size());
  file.u64(checksum_of(body));
  file.out += body;
  return std::move(file.out);
}

bool decode_state(std::string_view bytes, SavedMoment& out, std::string* error) {
  auto refuse = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
    return refuse("not a QOLT save state");
  Reader head(bytes.substr(sizeof magic));
  const std::uint32_t version = head.u32();
  const std::uint32_t flags = head.u32();
  const std::uint64_t length = head.u64();
  const std::uint64_t checksum = head.u64();
  if (!head.ok()) return refuse("the save state is cut short");
  if (version > state_file_version)
    return refuse("the save state was made by a newer QOLT (version " + std::to_string(version) + "; this one reads up to " +
                  std::to_string(state_file_version) + ")");
  if (version == 0 || flags != 0) return refuse("not a save state this QOLT knows (version " + std::to_string(version) + ")");
  if (length != bytes.size() - header_bytes) {
    return refuse(length > bytes.size() - header_bytes ? "the save state is cut short" : "the save state has bytes after its end");
  }
  const std::string_view payload = bytes.substr(header_bytes);
  if (checksum_of(payload) != checksum) return refuse("the save state is damaged (its checksum does not match)");

  Reader r(payload);
  auto k = std::make_shared<Keyframe>();
  SavedMoment m;
  m.moment = r.i64();
  k->at.routine = static_cast<Routine>(r.within<int>(r.u8(), 0, static_cast<int>(Routine::quit_screen), "the routine"));
  k->at.where = static_cast<ResumePoint::Where>(r.within<int>(r.u8(), 0, 3, "the resume point"));
  k->pc.config.start_time_of_day = r.within<Nanos>(r.i64(), 0, MachineTime::day - 1, "the start time of day");
  k->pc.config.speed = r.within(r.f64(), PcConfig::min_speed, PcConfig::max_speed, "the speed");
  k->pc.now = r.within<Nanos>(r.i64(), 0, m.moment, "the keyframe's time");
  // Loading runs the game from the keyframe to the moment: a state the game makes has them
  // seconds apart, and a file that puts them further apart than ten minutes of the reference
  // PC's work would only hold the game up.
  if (r.ok() && static_cast<double>(m.moment - k->pc.now) * k->pc.config.speed > 600.0 * MachineTime::second)
    r.fail("its moment lies too far after its keyframe");
  get_screen(r, k->pc.screen);
  const std::uint8_t pictures = r.within<std::uint8_t>(r.u8(), 0, 2, "the pictures' flag");
  if (pictures == 1) k->pc.sprites = built_catalogue();
  if (pictures == 2) {
    // Blocks of the catalogue's own sizes; a header that claims more than its block holds is
    // refused, since placing it would read past the block.
    for (int i = 0; i < sprite_count && r.ok(); ++i) {
      SpriteImage& image = k->pc.sprites[static_cast<SpriteId>(i)];
      std::vector<std::uint8_t>& block = image.block();
      r.bytes(block.data(), block.size());
      if (r.ok() && 4 + static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) > block.size())
        r.fail("a picture larger than its block");
    }
  }
  get_music(r, k->pc.music, k->pc.now);
  const std::uint32_t keys = r.count(KeyBuffer::capacity, "waiting keys");
  for (std::uint32_t i = 0; i < keys && r.ok(); ++i) {
    k->pc.keys.push_back(r.str(2));
    if (k->pc.keys.back().empty()) r.fail("an empty key");
  }
  get_joystick(r, k->pc.joystick);
  // The game keeps counts, positions, scores and clock readings in its numbers: all finite and
  // far below a billion, which keeps every use of them well defined.
  for_each_field(k->game, [&r](const char* name, auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
      v = r.str();
    } else {
      v = r.f32();
      if (r.ok() && !(std::fabs(v) <= 1e9f)) r.fail(std::string("the game's ") + name + " out of range");
    }
  });
  k->world_updates = r.u64();
  m.inputs.resize(r.count(max_inputs, "inputs"));
  Nanos last = k->pc.now;
  for (InputEvent& e : m.inputs) {
    get_input(r, e);
    if (r.ok() && (e.at < last || e.at > m.moment)) r.fail("an input out of order");
    last = e.at;
  }
  if (r.ok() && !r.at_end()) r.fail("there are bytes after its end");
  if (!r.ok()) return refuse("the save state is not valid: " + r.fault);
  m.keyframe = std::move(k);
  out = std::move(m);
  return true;
}

std::string default_state_dir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return std::string(data) + "/qolt";
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return {};
  return std::string(home) + "/.local/share/qolt";
}

std::string state_refusal_note(const std::string& reason) {
  if (reason.find("not a QOLT save state") != std::string::npos) return "NOT A SAVE STATE";
  if (reason.find("cut short") != std::string::npos) return "SAVE STATE CUT SHORT";
  if (reason.find("damaged") != std::string::npos) return "SAVE STATE DAMAGED";
  if (reason.find("newer QOLT") != std::string::npos) return "SAVE STATE OF A NEWER QOLT";
  return "SAVE STATE NOT VALID";
}

namespace {

// What a save may not be written over, in a few words.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Where a save named `path` goes: the name itself when nothing or a regular file is there, or
// the regular file a link there leads to (the link stays). False, with what stands there, for
// anything else: a save replaces only a file.
bool save_target(const std::string& path, std::string& target, std::string& blocked_by) {
  struct stat st {};
  target = path;
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;  // not there yet: made (or told) below
  if (!S_ISLNK(st.st_mode)) {
    blocked_by = kind_of(st.st_mode);
    return false;
  }
  if (::stat(path.c_str(), &st) != 0) {
    blocked_by = errno == ELOOP ? "a loop of links" : "a link that leads to nothing";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    blocked_by = std::string("a link to ") + kind_of(st.st_mode);
    return false;
  }
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) {
    blocked_by = std::string("a link that cannot be followed (") + std::strerror(errno) + ")";
    return false;
  }
  target = real;
  std::free(real);
  return true;
}

// A temporary file a save made beside `target` and never renamed (the program was killed
// while it saved): the target's name, a dot and mkstemp's six letters and digits.
bool is_temporary_of(const std::string& name, const std::string& target_name) {
  if (name.size() != target_name.size() + 7 || name.compare(0, target_name.size(), target_name) != 0 ||
      name[target_name.size()] != '.')
    return false;
  for (std::size_t i = target_name.size() + 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes the temporaries that earlier saves of `target` left behind. A save holds a lock on
// its temporary while it writes it, and one that is less than a minute old may be one that is
// only being made: both are left to the save they belong to.
void remove_stale_temporaries(const std::string& target) {
  const std::filesystem::path t(target);
  const std::string folder = t.has_parent_path() ? t.parent_path().string() : ".";
  const std::string name = t.filename().string();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temporary_of(entry->d_name, name)) continue;
    const std::string temp = folder + "/" + entry->d_name;
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat open_st {}, named_st {};
    if (::fstat(fd, &open_st) == 0 && S_ISREG(open_st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        open_st.st_mtime < std::time(nullptr) - 60 && ::lstat(temp.c_str(), &named_st) == 0 &&
        named_st.st_dev == open_st.st_dev && named_st.st_ino == open_st.st_ino)
      ::unlink(temp.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

// After the rename the folder is synced too, so that a power cut keeps the new file under its
// name. (A folder that cannot be synced still holds the file: nothing to tell.)
void sync_folder_of(const std::string& target) {
  const std::filesystem::path t(target);
  const std::string folder = t.has_parent_path() ? t.parent_path().string() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string save_blocked_by(const std::string& path) {
  std::string target, blocked_by;
  return save_target(path, target, blocked_by) ? std::string() : blocked_by;
}

bool write_file_replacing(const std::string& path, const std::string& bytes, std::string* error) {
  std::string target, blocked_by;
  if (!save_target(path, target, blocked_by)) {
    if (error) *error = "cannot save " + printable_name(path) + ": it is " + blocked_by + ", not a file to save over";
    return false;
  }
  remove_stale_temporaries(target);
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    if (error) *error = "cannot save " + printable_name(path) + ": " + std::strerror(errno);
    return false;
  }
  // Held while the file is written: another save of the same file sees that it is not stale.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  std::size_t done = 0;
  int why = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (why == 0 && ::fsync(fd) != 0 && errno != EINVAL) why = errno;
  // The file gets the usual permissions rather than mkstemp's owner-only ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (why == 0 && ::fchmod(fd, 0666 & ~mask) != 0) why = errno;
  if (::close(fd) != 0 && why == 0) why = errno;
  if (why == 0 && std::rename(temp.c_str(), target.c_str()) != 0) why = errno;
  if (why != 0) {
    std::remove(temp.c_str());
    if (error) *error = "cannot save " + printable_name(path) + ": " + std::strerror(why);
    return false;
  }
  sync_folder_of(target);
  return true;
}

bool read_whole_file(const std::string& path, std::size_t limit, std::string& bytes, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (error) *error = "cannot load " + printable_name(path) + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
    if (error)
      *error = "cannot load " + printable_name(path) + ": not a save state (not a regular file of at most " +
               std::to_string(limit >> 20) + " MiB)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || in.peek() != EOF) {
    if (error) *error = "cannot load " + printable_name(path) + ": it could not be read whole";
    return false;
  }
  return true;
}

bool write_state_file(const std::string& path, const SavedMoment& moment, std::string* error) {
  return write_file_replacing(path, encode_state(moment), error);
}

bool read_state_file(const std::string& path, SavedMoment& moment, std::string* error) {
  std::string bytes, why;
  if (!read_whole_file(path, max_state_file_bytes, bytes, error)) return false;
  if (!decode_state(bytes, moment, &why)) {
    if (error) *error = "cannot load " + printable_name(path) + ": " + why;
    return false;
  }
  return true;
}

}  // namespace qolt
