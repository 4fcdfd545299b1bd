// The C library: sessions of the game for agents and batch runs, behind a plain C interface.
// Each handle wraps a Session with what a player's joystick needs on top of it (the actions,
// presses kept down long enough to be seen), the trace hash and the input given, so that a run
// can be copied, saved, checked against a rerun and played again by the headless runner.
#include "capi/qolt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "capi/session_pool.hpp"
#include "game/state_json.hpp"
#include "host/fnv1a.hpp"
#include "host/headless/script.hpp"
#include "host/picture.hpp"
#include "host/script_words.hpp"
#include "host/state_file.hpp"
#include "host/stick.hpp"
#include "session/session.hpp"

using namespace qolt;

namespace {

thread_local std::string last_error;

int fail(int code, std::string message) {
  last_error = std::move(message);
  return code;
}
template <typename T>
T* fail_null(std::string message) {
  last_error = std::move(message);
  return nullptr;
}

constexpr Nanos day = 24LL * 3600 * MachineTime::second;

// A keyframe is about 90 KB; a copy or a save needs only the latest one.
SessionOptions library_session_options() {
  SessionOptions o;
  o.keyframes = true;
  o.keyframe_memory = std::size_t{1} << 20;
  return o;
}

// The number fields of the game state, in declared order, as member pointers into GameState.
struct Field {
  const char* name;
  bool number;
  float GameState::*num = nullptr;
  std::string GameState::*str = nullptr;
};

const std::vector<Field>& fields() {
  static const std::vector<Field> list = [] {
    std::vector<Field> out;
#define QOLT_CAPI_FIELD(type, name) out.push_back(make_field(#name, &GameState::name));
    auto make_field = [](const char* n, auto member) {
      Field f{n, false};
      if constexpr (std::is_same_v<decltype(member), float GameState::*>) {
        f.number = true;
        f.num = member;
      } else {
        f.str = member;
      }
      return f;
    };
    QOLT_GAME_STATE_FIELDS(QOLT_CAPI_FIELD)
#undef QOLT_CAPI_FIELD
    return out;
  }();
  return list;
}

const std::vector<float GameState::*>& number_fields() {
  static const std::vector<float GameState::*> list = [] {
    std::vector<float GameState::*> out;
    for (const Field& f : fields())
      if (f.number) out.push_back(f.num);
    return out;
  }();
  return list;
}

const Field* find_field(const char* name) {
  if (name == nullptr) return nullptr;
  for (const Field& f : fields())
    if (std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}

struct ActionInfo {
  const char* name;
  const char* meaning;
  int x;
  unsigned buttons;
};

// The stick's readings as the keyboard stick gives them: far enough from the rest reading to
// walk, and past the band where a held button A makes it a run.
constexpr ActionInfo actions[QOLT_ACTION_COUNT] = {
    {"stand", "the stick at rest, no button", stick_centre, 0},
    {"walk_left", "the stick left", stick_key_low, 0},
    {"walk_right", "the stick right", stick_key_high, 0},
    {"run_left", "the stick left with button A (run)", stick_key_low, QOLT_BUTTON_A},
    {"run_right", "the stick right with button A (run)", stick_key_high, QOLT_BUTTON_A},
    {"jump", "button B (jump), the stick at rest", stick_centre, QOLT_BUTTON_B},
    {"jump_left", "button B (jump) with the stick left: walks, then steers the jump left", stick_key_low,
     QOLT_BUTTON_B},
    {"jump_right", "button B (jump) with the stick right: walks, then steers the jump right", stick_key_high,
     QOLT_BUTTON_B},
};

}  // namespace

struct qolt_session final : private TracePointObserver {
  qolt_config config{};
  std::unique_ptr<Session> session;
  // The input given since start-up (kept when the config asks for a recording).
  bool recordable = false;
  PcConfig machine;
  std::vector<InputEvent> inputs;
  // What the PC was told of the stick, and how long the actions' presses last.
  StickReport report;
  PressStretcher stretcher;
  bool stretching = false;  // the buttons are the actions', kept down long enough
  std::uint64_t hash = 0;
  bool hashing = false;
  std::string line;

  void attach_observer() { session->set_trace_observer(this); }

  void deliver(InputEvent ev) {
    if (recordable) {
      ev.at = session->now();
      inputs.push_back(ev);
    }
    session->deliver(std::move(ev));
  }

  void tell_stick(int x, int y, unsigned buttons) {
    report.update(x, y, {(buttons & QOLT_BUTTON_A) != 0, (buttons & QOLT_BUTTON_B) != 0},
                  [this](InputEvent ev) { deliver(std::move(ev)); });
  }

  bool at_trace_point(const Game& game) override {
    if (hashing) {
      line.clear();
      append_state_json(line, game, false);
      line += '\n';
      hash = fnv1a(hash, line.data(), line.size());
    }
    return true;
  }

  // Runs on until the next world update has started, or until machine time `limit` (no later
  // than the update gap from now). QOLT_STEP_DONE with *updated false: the limit came first.
  // A step stops a nanosecond after the update's start, at a sync: input given then is input
  // a script line at that instant gives, and a save, a copy or a replay stands there too.
  // (At the update's start itself a script's input would meet the stick reading just before.)
  int advance_one(Nanos limit, bool* updated) {
    *updated = false;
    limit = std::min(limit, session->now() + config.update_gap_ns);
    const std::uint64_t before = session->world_updates();
    Advance a = session->advance_updates(1, limit);
    if (a == Advance::reached && session->world_updates() != before) {
      *updated = true;
      a = session->advance_to(session->now() + 1);
    }
    if (a == Advance::ended) return QOLT_STEP_ENDED;
    if (a == Advance::error_stop) return fail(QOLT_STEP_ERROR, session->error_message());
    if (*updated && session->game().s.lives < 0) return QOLT_STEP_GAME_OVER;
    return QOLT_STEP_DONE;
  }

  int not_running() const { return session->exit_status() == 0 ? QOLT_STEP_ENDED : QOLT_STEP_ERROR; }

  // Runs `updates` world updates with the input as it stands.
  int step(std::uint64_t updates) {
    if (!session->running()) return not_running();
    for (std::uint64_t i = 0; i < updates; ++i) {
      bool updated = false;
      const int r = advance_one(INT64_MAX, &updated);
      if (r != QOLT_STEP_DONE) return r;
      if (!updated) return QOLT_STEP_IDLE;
    }
    return QOLT_STEP_DONE;
  }

  // The buttons an action shows at machine time now: what it holds, and a press of an earlier
  // action still within its least length.
  unsigned shown_buttons(unsigned held) {
    unsigned b = 0;
    for (int i = 0; i < 2; ++i) {
      const bool was = (told_ >> i) & 1u;
      const bool now_shown = stretcher.shown(i, (held >> i) & 1u, session->now());
      if (now_shown && !was) press_started_[i] = session->now();
      if (now_shown) b |= 1u << i;
    }
    told_ = b;
    return b;
  }

  // Holds an action for `updates` world updates. A press it starts stays down for
  // PressStretcher::min_press of machine time; a press that a later action no longer holds is
  // let go at the first instant its least length allows, within the step.
  int step_action(int action, std::uint64_t updates) {
    if (!session->running()) return not_running();
    const ActionInfo& a = actions[action];
    if (!stretching) {
      // After raw input the buttons start afresh.
      stretcher = PressStretcher{};
      told_ = 0;
      stretching = true;
    }
    for (std::uint64_t i = 0; i < updates;) {
      const unsigned shown = shown_buttons(a.buttons);
      tell_stick(a.x, stick_centre, shown);
      Nanos release = INT64_MAX;
      for (int b = 0; b < 2; ++b)
        if (((shown >> b) & 1u) && !((a.buttons >> b) & 1u))
          release = std::min(release, press_started_[b] + Nanos{PressStretcher::min_press});
      // A kept press ends later than now: else the two would have lost step, and the loop
      // would stand still.
      if (release <= session->now()) return fail(QOLT_STEP_ERROR, "a kept press was not let go in time");
      bool updated = false;
      const int r = advance_one(release, &updated);
      if (r != QOLT_STEP_DONE) return r;
      if (updated) {
        ++i;
      } else if (session->now() < release) {
        return QOLT_STEP_IDLE;  // the update gap passed first
      }
      // Else the release instant came first: the next pass lets the press go.
    }
    return QOLT_STEP_DONE;
  }

  // After a load: the stick and buttons as the PC has them are what was told, and a button
  // that is down is a press of the actions, from its last press among the moment's input (or,
  // pressed before that, one that may be let go at once).
  void take_up_joystick(const SavedMoment& moment) {
    const JoystickState& js = session->pc().joystick().state();
    if (!js.attached) return;
    const std::array<bool, 2> down = {js.down[0], js.down[2]};
    report.update(js.axes[0], js.axes[1], down, [](const InputEvent&) {});
    stretching = true;
    told_ = 0;
    for (int b = 0; b < 2; ++b) {
      if (!down[static_cast<std::size_t>(b)]) continue;
      Nanos start = moment.moment - PressStretcher::min_press;
      for (const InputEvent& ev : moment.inputs)
        if (ev.kind == InputEvent::Kind::button && ev.button == b && ev.down) start = ev.at;
      stretcher.shown(b, true, start);
      press_started_[b] = start;
      told_ |= 1u << b;
    }
  }

  unsigned told_ = 0;  // the buttons the actions showed last
  Nanos press_started_[2] = {0, 0};
};

namespace {

bool check_session(const qolt_session* s) {
  if (s == nullptr) {
    last_error = "no session (a null handle)";
    return false;
  }
  return true;
}

// Runs `f`, turning an exception (memory, a bad state) into a message: nothing is thrown
// across the C interface.
template <typename F>
auto guarded(F&& f, decltype(f()) on_failure) -> decltype(f()) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    last_error = "out of memory";
  } catch (const std::exception& e) {
    last_error = e.what();
  }
  return on_failure;
}

bool check_config(const qolt_config& c) {
  if (c.size != sizeof(qolt_config)) {
    last_error = "the configuration was not made by qolt_config_init (size " + std::to_string(c.size) +
                 ", expected " + std::to_string(sizeof(qolt_config)) + ")";
    return false;
  }
  if (c.game != QOLT_GAME_A && c.game != QOLT_GAME_B) return fail(0, "game must be 0 (A) or 1 (B)"), false;
  if (c.start != QOLT_START_MENU && c.start != QOLT_START_PLAY)
    return fail(0, "start must be 0 (the menu) or 1 (in play)"), false;
  if (c.start_time_of_day_ns < 0 || c.start_time_of_day_ns >= day)
    return fail(0, "start_time_of_day_ns must lie from 0 to 24 h"), false;
  if (!(c.speed >= PcConfig::min_speed && c.speed <= PcConfig::max_speed))
    return fail(0, "speed must lie from " + speed_range_text()), false;
  if (c.update_gap_ns <= 0) return fail(0, "update_gap_ns must be more than 0"), false;
  if (c.start == QOLT_START_PLAY && !c.joystick) return fail(0, "play needs the joystick (joystick 1)"), false;
  return true;
}

// The first world update of phase 1: start-up shows the menu with one world update, the
// game's start and the phase's banner make one each, and the main loop's first is the next.
constexpr std::uint64_t first_update_of_play = 4;

}  // namespace

extern "C" {

uint32_t qolt_abi_version(void) { return QOLT_ABI_VERSION; }
const char* qolt_version(void) { return QOLT_VERSION; }
const char* qolt_last_error(void) { return last_error.c_str(); }

void qolt_config_init(qolt_config* c) {
  if (c == nullptr) return;
  *c = qolt_config{};
  c->size = sizeof(qolt_config);
  c->game = QOLT_GAME_A;
  c->start = QOLT_START_PLAY;
  c->joystick = 1;
  c->start_time_of_day_ns = PcConfig{}.start_time_of_day;
  c->speed = 1.0;
  c->hash_trace = 0;
  c->record = 0;
  c->update_gap_ns = 30 * MachineTime::second;
}

qolt_session* qolt_new(const qolt_config* config) {
  if (config == nullptr) return fail_null<qolt_session>("no configuration (a null pointer)");
  if (!check_config(*config)) return nullptr;
  return guarded(
      [&]() -> qolt_session* {
        auto s = std::make_unique<qolt_session>();
        s->config = *config;
        s->hashing = config->hash_trace != 0;
        s->hash = s->hashing ? fnv_offset : 0;
        s->recordable = config->record != 0;
        s->machine.start_time_of_day = config->start_time_of_day_ns;
        s->machine.speed = config->speed;
        s->session = std::make_unique<Session>(s->machine, library_session_options());
        s->attach_observer();
        // The game looks for a joystick at start-up: it is plugged in before the first reading.
        if (config->joystick) s->tell_stick(stick_centre, stick_centre, 0);
        if (config->start == QOLT_START_PLAY) {
          // Keys typed during the title wait in the key buffer for the menu: down to game B,
          // and space to choose.
          if (config->game == QOLT_GAME_B) s->deliver(InputEvent::key_press("2"));
          s->deliver(InputEvent::key_press(" "));
          Advance a = s->session->advance_updates(first_update_of_play, s->session->now() + 600 * MachineTime::second);
          if (a == Advance::reached) a = s->session->advance_to(s->session->now() + 1);  // as a step stops
          if (a != Advance::reached || s->session->world_updates() != first_update_of_play || s->session->game().s.phase != 1)
            return fail_null<qolt_session>("the game did not reach play from the menu");
        }
        return s.release();
      },
      nullptr);
}

void qolt_free(qolt_session* s) { delete s; }

qolt_session* qolt_copy(const qolt_session* from) {
  if (!check_session(from)) return nullptr;
  return guarded(
      [&]() -> qolt_session* {
        auto s = std::make_unique<qolt_session>();
        s->config = from->config;
        s->recordable = from->recordable;
        s->machine = from->machine;
        s->inputs = from->inputs;
        s->report = from->report;
        s->stretcher = from->stretcher;
        s->stretching = from->stretching;
        s->told_ = from->told_;
        s->press_started_[0] = from->press_started_[0];
        s->press_started_[1] = from->press_started_[1];
        s->hash = from->hash;
        s->hashing = from->hashing;
        s->session = std::make_unique<Session>(from->session->save(), library_session_options());
        if (s->session->world_updates() != from->session->world_updates() || s->session->now() != from->session->now())
          return fail_null<qolt_session>("the copy did not reach the original's moment");
        s->attach_observer();
        return s.release();
      },
      nullptr);
}

int64_t qolt_save(const qolt_session* s, void* bytes, size_t capacity) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  return guarded(
      [&]() -> int64_t {
        // From the keyframe before the latest, so that the input in the file reaches back half
        // a second at least: further than a press of the actions is kept down, which the
        // load then finds there.
        const std::string file = encode_state(s->session->timeline()->moment_at(s->session->now(), 1));
        if (bytes != nullptr && capacity >= file.size()) std::memcpy(bytes, file.data(), file.size());
        return static_cast<int64_t>(file.size());
      },
      QOLT_E_ARGUMENT);
}

qolt_session* qolt_load(const void* bytes, size_t size, const qolt_config* config) {
  if (bytes == nullptr && size != 0) return fail_null<qolt_session>("no state bytes (a null pointer)");
  qolt_config c;
  qolt_config_init(&c);
  if (config != nullptr) {
    if (config->size != sizeof(qolt_config)) return fail_null<qolt_session>("the configuration was not made by qolt_config_init");
    if (config->update_gap_ns <= 0) return fail_null<qolt_session>("update_gap_ns must be more than 0");
    c.hash_trace = config->hash_trace;
    c.update_gap_ns = config->update_gap_ns;
  }
  return guarded(
      [&]() -> qolt_session* {
        SavedMoment moment;
        std::string why;
        if (!decode_state(std::string_view(static_cast<const char*>(bytes), size), moment, &why)) {
          last_error = "cannot load the state: " + why;
          return nullptr;
        }
        auto s = std::make_unique<qolt_session>();
        s->config = c;
        s->config.start_time_of_day_ns = moment.keyframe->pc.config.start_time_of_day;
        s->config.speed = moment.keyframe->pc.config.speed;
        s->machine = moment.keyframe->pc.config;
        s->hashing = c.hash_trace != 0;
        s->hash = s->hashing ? fnv_offset : 0;
        s->recordable = false;  // the input before the moment is not known
        s->session = std::make_unique<Session>(moment, library_session_options());
        s->take_up_joystick(moment);
        s->attach_observer();
        return s.release();
      },
      nullptr);
}

int qolt_config_from_script(qolt_config* config, const char* text, size_t size) {
  if (config == nullptr || (text == nullptr && size != 0)) return fail(QOLT_E_ARGUMENT, "a null pointer");
  if (size > max_script_bytes) return fail(QOLT_E_ARGUMENT, "a script holds at most 64 MiB");
  return guarded(
      [&] {
        std::vector<ScriptEvent> events;
        ScriptError error;
        if (!parse_script(std::string(text, size), events, error)) return fail(QOLT_E_ARGUMENT, error.message());
        qolt_config_init(config);
        config->start = QOLT_START_MENU;
        config->joystick = 0;
        if (!events.empty() && events.front().is(ScriptEvent::Command::machine)) {
          config->start_time_of_day_ns = events.front().start_time_of_day;
          config->speed = events.front().speed;
        }
        return 0;
      },
      QOLT_E_ARGUMENT);
}

int qolt_set_input(qolt_session* s, int x, int y, unsigned buttons) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  if (x < 0 || x > 255 || y < 0 || y > 255) return fail(QOLT_E_ARGUMENT, "stick readings lie from 0 to 255");
  if (buttons > (QOLT_BUTTON_A | QOLT_BUTTON_B)) return fail(QOLT_E_ARGUMENT, "buttons are QOLT_BUTTON_A and QOLT_BUTTON_B");
  return guarded(
      [&] {
        s->stretching = false;
        s->tell_stick(x, y, buttons);
        return 0;
      },
      QOLT_E_ARGUMENT);
}

int qolt_press_key(qolt_session* s, const char* key_word) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  if (key_word == nullptr) return fail(QOLT_E_ARGUMENT, "no key (a null pointer)");
  return guarded(
      [&] {
        const std::string key = key_string_for(key_word);
        if (key.empty()) return fail(QOLT_E_ARGUMENT, "no such key: " + quoted_word(key_word));
        s->deliver(InputEvent::key_press(key));
        return 0;
      },
      QOLT_E_ARGUMENT);
}

int qolt_step(qolt_session* s, uint64_t updates) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  return guarded([&] { return s->step(updates); }, QOLT_STEP_ERROR);
}

int qolt_advance_to(qolt_session* s, int64_t t) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  return guarded(
      [&] {
        if (!s->session->running()) return s->not_running();
        switch (s->session->advance_to(t)) {
          case Advance::ended: return QOLT_STEP_ENDED;
          case Advance::error_stop: return fail(QOLT_STEP_ERROR, s->session->error_message());
          default: return QOLT_STEP_DONE;
        }
      },
      QOLT_STEP_ERROR);
}

const char* qolt_action_name(int action) {
  return action >= 0 && action < QOLT_ACTION_COUNT ? actions[action].name : nullptr;
}
const char* qolt_action_meaning(int action) {
  return action >= 0 && action < QOLT_ACTION_COUNT ? actions[action].meaning : nullptr;
}
int qolt_action_input(int action, int* x, int* y, unsigned* buttons) {
  if (action < 0 || action >= QOLT_ACTION_COUNT) return fail(QOLT_E_ARGUMENT, "no such action: " + std::to_string(action));
  if (x) *x = actions[action].x;
  if (y) *y = stick_centre;
  if (buttons) *buttons = actions[action].buttons;
  return 0;
}

int qolt_step_action(qolt_session* s, int action, uint64_t updates) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  if (action < 0 || action >= QOLT_ACTION_COUNT) return fail(QOLT_E_ARGUMENT, "no such action: " + std::to_string(action));
  return guarded([&] { return s->step_action(action, updates); }, QOLT_STEP_ERROR);
}

int64_t qolt_obs_bytes(int obs_kind) {
  switch (obs_kind) {
    case QOLT_OBS_NONE: return 0;
    case QOLT_OBS_INDEXED: return Screen::width * Screen::height;
    case QOLT_OBS_RGB: return 3 * Screen::width * Screen::height;
    case QOLT_OBS_NUMBERS: return static_cast<int64_t>(number_fields().size() * sizeof(float));
    default: return fail(QOLT_E_ARGUMENT, "no such observation kind: " + std::to_string(obs_kind));
  }
}

int qolt_observe(const qolt_session* s, int obs_kind, void* obs, size_t capacity, qolt_outcome* outcome) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  int r = 0;
  switch (obs_kind) {
    case QOLT_OBS_NONE: break;
    case QOLT_OBS_INDEXED: r = qolt_read_screen(s, static_cast<uint8_t*>(obs), capacity); break;
    case QOLT_OBS_RGB: r = qolt_read_rgb(s, static_cast<uint8_t*>(obs), capacity); break;
    case QOLT_OBS_NUMBERS: r = qolt_read_numbers(s, static_cast<float*>(obs), capacity / sizeof(float)); break;
    default: return fail(QOLT_E_ARGUMENT, "no such observation kind: " + std::to_string(obs_kind));
  }
  if (r < 0) return r;
  if (outcome != nullptr) {
    const GameState& g = s->session->game().s;
    *outcome = qolt_outcome{QOLT_STEP_DONE, g.score_1, g.lives, 0, s->session->world_updates()};
  }
  return 0;
}

int qolt_play(qolt_session* s, int action, uint64_t updates, int obs_kind, void* obs, size_t capacity,
              qolt_outcome* outcome) {
  const int r = qolt_step_action(s, action, updates);
  if (r < 0) return r;
  const int o = qolt_observe(s, obs_kind, obs, capacity, outcome);
  if (o < 0) return o;
  if (outcome != nullptr) outcome->status = r;
  return r;
}

int64_t qolt_now(const qolt_session* s) { return check_session(s) ? s->session->now() : QOLT_E_ARGUMENT; }
uint64_t qolt_world_updates(const qolt_session* s) { return check_session(s) ? s->session->world_updates() : 0; }
uint64_t qolt_trace_hash(const qolt_session* s) { return check_session(s) ? s->hash : 0; }
int qolt_running(const qolt_session* s) { return check_session(s) && s->session->running() ? 1 : 0; }

const uint8_t* qolt_screen(const qolt_session* s) {
  return check_session(s) ? s->session->pc().screen().pixel_data() : nullptr;
}

int qolt_read_screen(const qolt_session* s, uint8_t* pixels, size_t capacity) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  constexpr size_t size = Screen::width * Screen::height;
  if (pixels == nullptr || capacity < size) return fail(QOLT_E_SPACE, "the screen needs 64000 bytes");
  std::memcpy(pixels, s->session->pc().screen().pixel_data(), size);
  return 0;
}

int qolt_read_palette(const qolt_session* s, uint8_t* rgb, size_t capacity) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  if (rgb == nullptr || capacity < 768) return fail(QOLT_E_SPACE, "the palette needs 768 bytes");
  const Palette& p = s->session->pc().screen().palette();
  for (size_t i = 0; i < 256; ++i) {
    rgb[3 * i] = level_8bit(p[i].r);
    rgb[3 * i + 1] = level_8bit(p[i].g);
    rgb[3 * i + 2] = level_8bit(p[i].b);
  }
  return 0;
}

int qolt_read_rgb(const qolt_session* s, uint8_t* rgb, size_t capacity) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  constexpr size_t pixels = Screen::width * Screen::height;
  if (rgb == nullptr || capacity < 3 * pixels) return fail(QOLT_E_SPACE, "the colour screen needs 192000 bytes");
  std::uint8_t colours[768];
  qolt_read_palette(s, colours, sizeof colours);
  const std::uint8_t* index = s->session->pc().screen().pixel_data();
  for (size_t i = 0; i < pixels; ++i) std::memcpy(rgb + 3 * i, colours + 3 * index[i], 3);
  return 0;
}

int qolt_field_count(void) { return static_cast<int>(fields().size()); }
const char* qolt_field_name(int i) {
  return i >= 0 && i < qolt_field_count() ? fields()[static_cast<size_t>(i)].name : nullptr;
}
int qolt_field_kind(int i) {
  if (i < 0 || i >= qolt_field_count()) return fail(QOLT_E_ARGUMENT, "no field " + std::to_string(i));
  return fields()[static_cast<size_t>(i)].number ? QOLT_FIELD_NUMBER : QOLT_FIELD_STRING;
}
int qolt_field_index(const char* name) {
  const Field* f = find_field(name);
  if (f == nullptr) return fail(QOLT_E_ARGUMENT, std::string("no field named ") + quoted_word(name ? name : ""));
  return static_cast<int>(f - fields().data());
}

int qolt_get_number(const qolt_session* s, const char* name, float* value) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  const Field* f = find_field(name);
  if (f == nullptr || !f->number) return fail(QOLT_E_ARGUMENT, std::string("no number field named ") + quoted_word(name ? name : ""));
  if (value) *value = s->session->game().s.*(f->num);
  return 0;
}

int64_t qolt_get_string(const qolt_session* s, const char* name, char* text, size_t capacity) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  const Field* f = find_field(name);
  if (f == nullptr || f->number) return fail(QOLT_E_ARGUMENT, std::string("no string field named ") + quoted_word(name ? name : ""));
  const std::string& v = s->session->game().s.*(f->str);
  if (text == nullptr || capacity < v.size() + 1) return fail(QOLT_E_SPACE, "the string needs " + std::to_string(v.size() + 1) + " bytes");
  std::memcpy(text, v.data(), v.size());
  text[v.size()] = '\0';
  return static_cast<int64_t>(v.size());
}

int qolt_number_count(void) { return static_cast<int>(number_fields().size()); }

int qolt_read_numbers(const qolt_session* s, float* values, size_t capacity) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  const auto& list = number_fields();
  if (values == nullptr || capacity < list.size()) return fail(QOLT_E_SPACE, "the state needs " + std::to_string(list.size()) + " numbers");
  const GameState& g = s->session->game().s;
  for (size_t i = 0; i < list.size(); ++i) values[i] = g.*(list[i]);
  return static_cast<int>(list.size());
}

int64_t qolt_recording(const qolt_session* s, char* text, size_t capacity) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  if (!s->recordable) return fail(QOLT_E_NONE, "the session keeps no recording (record 0, or made by qolt_load)");
  return guarded(
      [&]() -> int64_t {
        std::string out = machine_line(s->machine.start_time_of_day, s->machine.speed);
        for (const InputEvent& ev : s->inputs) out += input_line(ev);
        InputEvent end = InputEvent::session_end();
        end.at = s->session->now();
        out += input_line(end);
        if (text != nullptr && capacity > out.size()) {
          std::memcpy(text, out.data(), out.size());
          text[out.size()] = '\0';
        }
        return static_cast<int64_t>(out.size());
      },
      QOLT_E_ARGUMENT);
}

int qolt_play_script(qolt_session* s, const char* text, size_t size) {
  if (!check_session(s)) return QOLT_E_ARGUMENT;
  if (text == nullptr && size != 0) return fail(QOLT_E_ARGUMENT, "no script (a null pointer)");
  if (size > max_script_bytes) return fail(QOLT_E_ARGUMENT, "a script holds at most 64 MiB");
  return guarded(
      [&] {
        std::vector<ScriptEvent> events;
        ScriptError error;
        if (!parse_script(std::string(text, size), events, error)) return fail(QOLT_E_ARGUMENT, error.message());
        for (const ScriptEvent& ev : events) {
          if (ev.is(ScriptEvent::Command::from))
            return fail(QOLT_E_ARGUMENT, "script " + std::to_string(ev.line) + ": a `from` line needs its state file: load it with qolt_load");
        }
        s->stretching = false;
        for (const ScriptEvent& ev : events) {
          if (ev.command != ScriptEvent::Command::input) continue;  // the machine line, outputs
          if (ev.at < s->session->now()) continue;                  // before the session's moment
          if (!s->session->running()) return s->not_running();
          switch (s->session->advance_to(ev.at)) {
            case Advance::ended: return QOLT_STEP_ENDED;
            case Advance::error_stop: return fail(QOLT_STEP_ERROR, s->session->error_message());
            default: break;
          }
          if (ev.kind == InputEvent::Kind::end) return QOLT_STEP_DONE;
          s->deliver(InputEvent(ev));
          if (ev.kind == InputEvent::Kind::joystick || ev.kind == InputEvent::Kind::button) s->report.forget();
        }
        return QOLT_STEP_DONE;
      },
      QOLT_STEP_ERROR);
}

}  // extern "C"

struct qolt_pool {
  explicit qolt_pool(int threads) : pool(threads) {}
  SessionPool pool;
};

extern "C" {

qolt_pool* qolt_pool_new(int threads) {
  if (threads < 0) return fail_null<qolt_pool>("threads must be 0 (one per core) or more");
  if (threads == 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return guarded([&]() -> qolt_pool* { return new qolt_pool(threads); }, nullptr);
}

void qolt_pool_free(qolt_pool* pool) { delete pool; }

int qolt_pool_threads(const qolt_pool* pool) { return pool ? pool->pool.threads() : QOLT_E_ARGUMENT; }

int qolt_pool_step(qolt_pool* pool, qolt_session* const* sessions, const int32_t* action_list, size_t count,
                   uint64_t updates, qolt_outcome* outcomes, int obs_kind, void* obs) {
  if (pool == nullptr) return fail(QOLT_E_ARGUMENT, "no pool (a null handle)");
  if (count == 0) return 0;
  if (sessions == nullptr || action_list == nullptr || outcomes == nullptr)
    return fail(QOLT_E_ARGUMENT, "sessions, actions and outcomes are needed");
  const int64_t obs_bytes = qolt_obs_bytes(obs_kind);
  if (obs_bytes < 0) return QOLT_E_ARGUMENT;
  if (obs_bytes > 0 && obs == nullptr) return fail(QOLT_E_ARGUMENT, "no observation buffer");
  std::vector<qolt_session*> distinct(sessions, sessions + count);
  std::sort(distinct.begin(), distinct.end());
  if (distinct.front() == nullptr) return fail(QOLT_E_ARGUMENT, "a session is null");
  if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end())
    return fail(QOLT_E_ARGUMENT, "a session is given twice: two threads would step it at once");
  for (size_t i = 0; i < count; ++i) {
    if (action_list[i] < 0 || action_list[i] >= QOLT_ACTION_COUNT)
      return fail(QOLT_E_ARGUMENT, "no such action: " + std::to_string(action_list[i]));
  }
  auto* out = static_cast<std::uint8_t*>(obs);
  const auto size = static_cast<size_t>(obs_bytes);
  pool->pool.run(count, [&](size_t i) {
    outcomes[i].status = qolt_play(sessions[i], action_list[i], updates, obs_kind, size ? out + i * size : nullptr, size, &outcomes[i]);
  });
  return 0;
}

}  // extern "C"
