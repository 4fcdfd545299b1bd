#pragma once
// The fields of a save state, listed once: their order in the file, how each is written and the
// range each may take. The state file's writer and its reader both walk these lists, so a field
// cannot be written one way and read another, nor left out on one side only.
//
// A walker is told every field in turn:
//   w.number(what, field, wire, low, high[, step])  a number written as `wire`; the reader refuses
//                                                   one outside [low, high] (NaN too) or off the step
//   w.flag(what, field)                             a yes-or-no, one byte 0 or 1
//   w.text(what, field, most)                       a length (4 bytes) and that many bytes
//   w.bytes(data, n)                                n bytes as they are
//   w.sequence(what, container, most, walk_element) a count (4 bytes) and the elements
//   w.check(what, rule)                             a rule across fields, judged once they are read
// and W::reads says whether the walker fills the fields in (the reader) or only looks at them.
#include <cstddef>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "game/game_state.hpp"
#include "game/tunes.hpp"
#include "session/timeline.hpp"

namespace qolt::state_schema {

// How a number goes into the file: little-endian, as this type.
template <typename T>
struct Wire {
  using type = T;
};
inline constexpr Wire<std::uint8_t> u8{};
inline constexpr Wire<std::uint32_t> u32{};
inline constexpr Wire<std::int32_t> i32{};
inline constexpr Wire<std::int64_t> i64{};
inline constexpr Wire<std::uint64_t> u64{};
inline constexpr Wire<float> f32{};
inline constexpr Wire<double> f64{};

// A field's name in a refusal: "the text row", or "the game's " and one of its field names.
struct Label {
  Label(const char* field_name) : name(field_name) {}  // NOLINT: a plain name is a label
  Label(const char* name_prefix, const char* field_name) : prefix(name_prefix), name(field_name) {}
  std::string text() const { return std::string(prefix) + name; }
  const char* prefix = "";
  const char* name;
};

// Bounds of what a file may hold where the game sets none of its own, far above anything it makes.
inline constexpr std::size_t max_entries = 1u << 16;
inline constexpr std::size_t max_inputs = 1u << 20;

// --- The file's header, after its magic: the body's version, flags, length and checksum ---

struct FileHeader {
  std::uint32_t version = 0;
  std::uint32_t flags = 0;
  std::uint64_t length = 0;
  std::uint64_t checksum = 0;
};

template <typename W, typename H>
void walk_header(W& w, H& h) {
  w.number("the version", h.version, u32, 0, UINT32_MAX);
  w.number("the flags", h.flags, u32, 0, UINT32_MAX);
  w.number("the length", h.length, u64, 0, UINT64_MAX);
  w.number("the checksum", h.checksum, u64, 0, UINT64_MAX);
}

// --- Loading replays the input from the keyframe to the moment ---

// The replay's work is its machine time times the speed: ten minutes of the reference PC's work
// at most, which headless takes about a second where the game works hardest (play). Where the
// game waits it costs next to nothing, and it can wait a while with no resume point: the opening
// (about 3.5 s), a phase's banner and tune (about 6 s), a jump and a long fall (a few seconds
// of clock ticks). Any gap of up to `longest_gap` of machine time
// passes too, so that every moment the game makes at any speed loads: the longest of those
// stretches and the window's keyframe interval (1 s) fit in it with room to spare.
inline constexpr Nanos max_replay_work = 600 * MachineTime::second;
inline constexpr Nanos longest_gap = 12 * MachineTime::second;
bool replay_fits(Nanos gap, double speed);

// --- The game's record ---

// What one of the game's fields holds at a resume point, as its routines leave it: a number
// from `low` to `high` in steps of `step` (0: any step); a text of at most `high` bytes.
struct GameFieldRange {
  std::string_view name;
  float low, high, step;
};
// Counts, positions and scores the game lets grow without a limit of its own: finite and far
// below a billion, which keeps every use of them well defined.
inline constexpr float unbounded = 1e9f;
// A clock reading: seconds since midnight.
inline constexpr float clock_high = 86400;

inline constexpr GameFieldRange game_field_ranges[] = {
    {"tune_1", 0, static_cast<float>(first_tune.size()), 0},  // "" before start-up sets it
    {"tune_2", 0, static_cast<float>(phase_tune.size()), 0},
    {"stick_x_rest", 0, 255, 1},
    {"stick_y_rest", 0, 255, 1},
    {"joystick_on", 0, 1, 1},
    {"top_score", 0, unbounded, 1},  // 10000 from start-up on, or a better score: hundreds
    {"timer_mark", 0, clock_high, 0},
    {"player_y", -unbounded, unbounded, 0},  // the leaps move it by tenths
    {"player_x", -unbounded, unbounded, 0},
    {"fireball_x", 0, 308, 2},  // back to 0 at 310, in the update that gets there
    {"fireball_y", 0, 155, 1},
    {"button_a", -1, 0, 1},
    {"lives", -1, 2, 1},  // -1 once the last one is lost, until the menu
    {"score_1", 0, unbounded, 1},
    {"logo_level_b", 0, 63, 1},
    {"key", 0, 2, 0},
    {"stick_y", 0, 255, 1},
    {"logo_level_a", 0, 63, 1},
    {"logo_dir_a", 0, 1, 1},
    {"logo_dir_b", 0, 1, 1},
    {"menu_choice", 0, 5, 1},
    {"fireball_on", 0, 1, 1},
    {"phase", 0, unbounded, 1},
    {"phase_ticks", 0, unbounded, 1},
    {"enemy1_on", 0, 1, 1},
    {"enemy2_on", 0, 1, 1},
    {"kick_tally", 0, unbounded, 0.5f},
    {"enemy1_flipped", 0, 1, 1},
    {"enemy2_flipped", 0, 1, 1},
    {"world_frozen", 0, 1, 1},
    {"enemy1_dir", 0, 1, 0},
    {"enemy2_dir", 0, 1, 0},
    {"player_dir", 0, 1, 0},
    {"pow_hits", 0, 3, 1},
    {"enemy1_y", -unbounded, unbounded, 0},
    {"enemy1_x", -unbounded, unbounded, 0},
    {"enemy2_y", -unbounded, unbounded, 0},
    {"enemy2_x", -unbounded, unbounded, 0},
    {"fireball_state", 0, 8, 1},
    {"fireball_frame", 0, 4, 1},
    {"jump_step", 0, 6, 1},  // 1..5 in a jump, 0 or 6 after a whole ascent or descent
    {"stick_x", 0, 255, 1},
    {"pow_hit_time", 0, clock_high, 0},
    {"pow_recovery_on", 0, 1, 1},
    {"anim_step", -1, 6, 0},  // the leaps' steps, 4 down to about -0.1 and 1 up to about 5.1
    {"button_b", -1, 0, 1},
    {"options_choice", -unbounded, unbounded, 1},  // a key and the stick together step past the wrap
    {"picture_number", -unbounded, unbounded, 1},
    {"tune_number", -unbounded, unbounded, 1},  // no wrap at all
};

namespace detail {
inline constexpr std::string_view game_field_names[] = {
#define QOLT_FIELD_NAME(type, name) #name,
    QOLT_GAME_STATE_FIELDS(QOLT_FIELD_NAME)
#undef QOLT_FIELD_NAME
};
constexpr bool ranges_follow_the_record() {
  if (std::size(game_field_ranges) != std::size(game_field_names)) return false;
  for (std::size_t i = 0; i < std::size(game_field_names); ++i)
    if (game_field_ranges[i].name != game_field_names[i]) return false;
  return true;
}
}  // namespace detail
static_assert(detail::ranges_follow_the_record(), "every field of GameState has its range, in the record's order");

// --- The pictures ---

// The game's pictures: none (before start-up built them), or the ones start-up builds.
const SpriteCatalogue& built_catalogue();
// How a state's pictures are written: a flag, and for pictures the game never makes their
// blocks as they are.
enum PicturesKind : std::uint8_t { no_pictures = 0, built_pictures = 1, other_pictures = 2 };
PicturesKind pictures_kind(const SpriteCatalogue& sprites);

// --- The walks, part by part, in the file's order ---

template <typename W, typename D>
void walk_pen(W& w, D& d) {
  w.number("the pen", d.pen_x, i32, -32768, 32767);
  w.number("the pen", d.pen_y, i32, -32768, 32767);
  w.number("the pen", d.frac_x, u8, 0, 255);
  w.number("the pen", d.frac_y, u8, 0, 255);
  w.number("the pen's colour", d.colour, u8, 0, 255);
  w.flag("the pen's blind move", d.blind);
  w.flag("the pen's stay", d.stay);
  w.flag("the pen's turn", d.turned);
  // A turn's coefficients are a cosine and sines scaled by the pixels' aspect.
  w.number("the pen's turn", d.turn_c, f32, -2.0f, 2.0f);
  w.number("the pen's turn", d.turn_m, f32, -2.0f, 2.0f);
  w.number("the pen's turn", d.turn_s, f32, -2.0f, 2.0f);
  w.number("the drawing scale", d.scale, i32, 0, 255);
}

template <typename W, typename C>
void walk_screen(W& w, C& c) {
  w.number("the screen mode", c.mode, u8, 0, 2);
  w.number("the text width", c.columns, i32, 40, 80);
  // The width goes with the mode: 40 columns over the 256-colour screen, 80 over the two-colour
  // one, either in text mode (a text cell is drawn at its column's pixels).
  w.check("the text width out of range", [&c] {
    return c.mode == ScreenMode::graphics256 ? c.columns == 40
           : c.mode == ScreenMode::graphics2 ? c.columns == 80
                                             : c.columns == 40 || c.columns == 80;
  });
  w.number("the text row", c.row, i32, 1, Screen::text_rows);
  w.number("the text column", c.column, i32, 1, c.columns);
  w.number("the text colour", c.text_colour, i32, 0, 255);
  w.bytes(c.pixels.data(), c.pixels.size());
  for (auto& p : c.palette) {
    w.number("a palette level", p.r, u8, 0, 63);
    w.number("a palette level", p.g, u8, 0, 63);
    w.number("a palette level", p.b, u8, 0, 63);
  }
  // A text cell is its character and its colour, a byte each, any byte: the cells go as one
  // block (the same bytes as cell by cell).
  static_assert(sizeof(TextCell) == 2 && offsetof(TextCell, ch) == 0 && offsetof(TextCell, colour) == 1 &&
                std::is_trivially_copyable_v<TextCell>);
  w.bytes(c.cells.data(), c.cells.size() * sizeof(TextCell));
  walk_pen(w, c.draw);
}

template <typename W, typename Cat>
void walk_pictures(W& w, Cat& sprites) {
  std::uint8_t kind = no_pictures;
  if constexpr (!W::reads) kind = pictures_kind(sprites);
  w.number("the pictures' flag", kind, u8, 0, 2);
  if constexpr (W::reads) {
    if (kind == built_pictures) sprites = built_catalogue();
  }
  if (kind != other_pictures) return;
  // Blocks of the catalogue's own sizes; a header that claims more than its block holds would
  // be read past the block when placed.
  for (int i = 0; i < sprite_count; ++i) {
    auto& image = sprites[static_cast<SpriteId>(i)];
    w.bytes(image.block().data(), image.block().size());
    w.check("a picture larger than its block", [&image] {
      return 4 + static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) <= image.block().size();
    });
  }
}

template <typename W, typename E>
void walk_queue_entry(W& w, E& e) {
  w.number("a note's pitch", e.frequency, f64, 0.0, 1e6);
  w.number("a note's length", e.ticks, i32, 0, 65535);
}

// The speaker's times lie around the keyframe's: up to a day before it, and no further ahead
// than a full queue of the longest notes (38 of 65535 play-clock ticks, under two hours).
bool speaker_times_near(const MusicPlayerState& m, Nanos now);

template <typename W, typename M>
void walk_music(W& w, M& m, Nanos now) {
  w.number("the tempo", m.music.tempo, i32, 32, 255);
  w.number("the note length", m.music.length, i32, 1, 64);
  w.number("the octave", m.music.octave, i32, 0, 6);
  w.number("the articulation", m.music.articulation, u8, 0, 2);
  w.flag("the foreground flag", m.music.foreground);
  w.sequence("queue entries", m.last_entries, max_entries, [](auto& ew, auto& e) { walk_queue_entry(ew, e); });
  w.sequence("waiting notes", m.waiting, MusicPlayer::queue_capacity, [](auto& ew, auto& e) { walk_queue_entry(ew, e); });
  w.number("the speaker's end", m.speaker_free_at, i64, INT64_MIN, INT64_MAX);
  w.sequence("queued notes", m.queued_ends, MusicPlayer::queue_capacity,
             [](auto& ew, auto& t) { ew.number("a queued note's end", t, i64, INT64_MIN, INT64_MAX); });
  w.number("the speaker's run", m.run_start, i64, INT64_MIN, INT64_MAX);
  w.number("the speaker's run", m.run_ticks, i64, 0, std::int64_t{1} << 40);
  w.sequence("sounding notes", m.handed, max_entries, [](auto& ew, auto& e) {
    ew.number("a sounding note's start", e.start, i64, INT64_MIN, INT64_MAX);
    ew.number("a note's length", e.duration, i64, 0, MachineTime::day);
    ew.number("a note's pitch", e.frequency, f64, 0.0, 1e6);
  });
  w.check("the speaker's times lie far from the keyframe's", [&m, now] { return speaker_times_near(m, now); });
}

template <typename W, typename J>
void walk_joystick(W& w, J& j) {
  w.flag("the stick's attached flag", j.attached);
  w.flag("the stick's sampling flag", j.sampling);
  w.number("the stick's sampling time", j.sampled_to, i64, INT64_MIN, INT64_MAX);
  w.number("the stick's next tick", j.next_tick, i64, INT64_MIN, INT64_MAX);
  for (auto& v : j.readings) w.number("a stick reading", v, i32, 0, 255);
  for (auto& v : j.axes) w.number("a stick position", v, i32, 0, 255);
  for (auto& v : j.down) w.flag("a button", v);
  for (auto& v : j.latches) w.flag("a button's latch", v);
}

template <typename W, typename G>
void walk_game(W& w, G& game) {
  std::size_t i = 0;
  for_each_field(game, [&w, &i](const char* name, auto& v) {
    const GameFieldRange& range = game_field_ranges[i++];
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
      w.text(Label("the game's ", name), v, static_cast<std::size_t>(range.high));
    } else {
      w.number(Label("the game's ", name), v, f32, range.low, range.high, range.step);
    }
  });
}

// A key as the key buffer holds it: one character, or NUL and a scan code.
inline bool is_key(std::string_view key) { return key.size() == 1 || (key.size() == 2 && key[0] == '\0'); }

template <typename W, typename E>
void walk_input(W& w, E& e) {
  w.number("the input's time", e.at, i64, INT64_MIN, INT64_MAX);
  w.number("an input's kind", e.kind, u8, 0, 2);  // no `end` in a state
  w.text("an input's key", e.key, 2);
  w.check("an input's key that is no key", [&e] { return e.kind != InputEvent::Kind::key || is_key(e.key); });
  w.number("a stick reading", e.x, i32, 0, 255);
  w.number("a stick reading", e.y, i32, 0, 255);
  w.number("a button", e.button, i32, 0, 1);
  w.flag("a button's state", e.down);
}

// Inputs in time order, each at or after the keyframe and at or before the moment.
bool inputs_in_order(const std::vector<InputEvent>& inputs, Nanos keyframe, Nanos moment);

// A saved moment: its time, the keyframe (where it resumes, the machine, the PC, the game) and
// the input after it.
template <typename W, typename K, typename I>
void walk_moment(W& w, Nanos& moment, K& k, I& inputs) {
  w.number("the moment", moment, i64, INT64_MIN, INT64_MAX);
  w.number("the routine", k.at.routine, u8, 0, static_cast<int>(Routine::quit_screen));
  w.number("the resume point", k.at.where, u8, 0, 3);
  w.number("the start time of day", k.pc.config.start_time_of_day, i64, 0, MachineTime::day - 1);
  w.number("the speed", k.pc.config.speed, f64, PcConfig::min_speed, PcConfig::max_speed);
  w.number("the keyframe's time", k.pc.now, i64, 0, moment);
  w.check("its moment lies too far after its keyframe",
          [&] { return replay_fits(moment - k.pc.now, k.pc.config.speed); });
  walk_screen(w, k.pc.screen);
  walk_pictures(w, k.pc.sprites);
  walk_music(w, k.pc.music, k.pc.now);
  w.sequence("waiting keys", k.pc.keys, KeyBuffer::capacity,
             [](auto& kw, auto& key) { kw.text("a waiting key", key, 2); });
  w.check("a waiting key that is no key", [&k] { return std::all_of(k.pc.keys.begin(), k.pc.keys.end(), is_key); });
  walk_joystick(w, k.pc.joystick);
  walk_game(w, k.game);
  w.number("the world updates", k.world_updates, u64, 0, UINT64_MAX);
  w.sequence("inputs", inputs, max_inputs, [](auto& iw, auto& e) { walk_input(iw, e); });
  w.check("an input out of order", [&] { return inputs_in_order(inputs, k.pc.now, moment); });
}

}  // namespace qolt::state_schema
