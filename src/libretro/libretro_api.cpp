// The C functions a libretro frontend calls: one core, one game (the PC from start-up, or a
// state file opened as the content), and the options the core offers.
#include <libretro.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "host/state_file.hpp"
#include "libretro/core.hpp"
#include "libretro/core_state.hpp"

using namespace qolt;

namespace {

// QoltCore keeps a reference to this object, so a callback set again later reaches the running
// core. It is declared before `core` and therefore destroyed after it.
Frontend frontend;
// Null while no game is loaded. The frontend may call the functions below at such a time, so those
// that use the core test it first.
std::unique_ptr<QoltCore> core;
std::string save_dir;  // where recordings go ("" when the frontend names no folder)

constexpr const char* record_option = "qolt_record";
constexpr const char* start_option = "qolt_start_time";

// libretro reads each text as a description, a semicolon and the values, the first being the
// default: "off" and "clock". A new start time must keep the H:M:S form that start_config parses.
const retro_variable options[] = {
    {record_option, "Record the session as a QOLT script (in the save folder's qolt folder); off|on"},
    {start_option,
     "Time of day the PC starts at (at the next start); clock|00:00:00|01:00:00|02:00:00|03:00:00|04:00:00|05:00:00|"
     "06:00:00|07:00:00|08:00:00|09:00:00|10:00:00|11:00:00|12:00:00|13:00:00|14:00:00|15:00:00|16:00:00|17:00:00|"
     "18:00:00|19:00:00|20:00:00|21:00:00|22:00:00|23:00:00|23:59:50"},
    {nullptr, nullptr},
};

// The RetroPad as the game takes it (the frontend's remap menu shows these names).
const retro_input_descriptor pad_descriptors[] = {
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Walk left"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Walk right"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Menu up (8)"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Menu down (2)"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Jump (joystick button B)"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y, "Run (joystick button A)"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Space (choose)"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Q (quit to the menu)"},
    {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Joystick X"},
    {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, "Joystick Y"},
    {0, 0, 0, 0, nullptr},
};

// Empty when there is no environment, the frontend does not know the key, or it has no value. The
// value is copied into a string, as its memory belongs to the frontend.
std::string option(const char* key) {
  retro_variable v{key, nullptr};
  if (frontend.environment && frontend.environment(RETRO_ENVIRONMENT_GET_VARIABLE, &v) && v.value) return v.value;
  return "";
}

// The machine a start-up gets: the time of day the option names, else the clock's (as the window).
PcConfig start_config() {
  PcConfig c;
  const std::string start = option(start_option);
  int h = 0, m = 0, s = 0;
  // "clock" and the empty string match no number and fall through to the real clock. "23:59:50"
  // gives 86390 s.
  if (std::sscanf(start.c_str(), "%d:%d:%d", &h, &m, &s) == 3) {
    c.start_time_of_day = ((h * 60 + m) * 60 + s) * MachineTime::second;
    return c;
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  // The nanoseconds are kept, so two starts within the same second still differ.
  c.start_time_of_day = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * MachineTime::second + ts.tv_nsec;
  // At 23:59:60 the sum reaches 86400 s, a whole day, while a time of day has to stay below that.
  if (c.start_time_of_day >= MachineTime::day) c.start_time_of_day = MachineTime::day - 1;  // a leap second
  return c;
}

// The empty string stands for "do not record", which set_recording takes as the order to stop. The
// same answer serves for the option being off and for a frontend without a save folder.
std::string recording_dir() {
  if (option(record_option) != "on") return "";
  if (save_dir.empty()) {
    frontend.say(RETRO_LOG_WARN, "the frontend names no save folder: the session is not recorded");
    return "";
  }
  return save_dir + "/qolt";
}

// A key that arrives while no game is loaded is dropped. With one loaded, the core queues it for
// its next frame.
void keyboard_event(bool down, unsigned keycode, std::uint32_t character, std::uint16_t modifiers) {
  if (core) core->key(down, keycode, character, modifiers);
}

// The recording is set up before the new core has run a frame, so it covers the session from its
// beginning.
void start(std::unique_ptr<QoltCore> made) {
  core = std::move(made);
  core->set_recording(recording_dir());
}

}  // namespace

RETRO_API unsigned retro_api_version() { return RETRO_API_VERSION; }

// Runs before the other entry points use the environment. SET_SUPPORT_NO_GAME lets the frontend
// start the core without content, which retro_load_game then sees as a null game. The table goes
// through a const_cast because the callback takes a plain void pointer.
RETRO_API void retro_set_environment(retro_environment_t cb) {
  frontend.environment = cb;
  bool yes = true;
  cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &yes);
  cb(RETRO_ENVIRONMENT_SET_VARIABLES, const_cast<retro_variable*>(options));
}
RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) { frontend.video = cb; }
// Sound leaves through the batch callback, so the one for single samples is not kept.
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { frontend.audio_batch = cb; }
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) { frontend.input_poll = cb; }
RETRO_API void retro_set_input_state(retro_input_state_t cb) { frontend.input_state = cb; }

RETRO_API void retro_init() {
  retro_log_callback log{};
  // The log interface is optional; without it `frontend.log` stays null.
  if (frontend.environment && frontend.environment(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log)) frontend.log = log.log;
}

RETRO_API void retro_deinit() {
  // The core goes first, so that the log is still there while its destructor ends the recording.
  core.reset();
  frontend.log = nullptr;
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
  std::memset(info, 0, sizeof *info);
  info->library_name = "QOLT";
  info->library_version = QOLT_VERSION;
  info->valid_extensions = "qsave";  // a save state of the window's or the headless runner's
  // The frontend hands the content over in memory, which is what retro_load_game reads through
  // `game->data`.
  info->need_fullpath = false;
  info->block_extract = true;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
  std::memset(info, 0, sizeof *info);
  // 320x200 (640x200 in the 80-column text modes), shown at 4:3 as the monitors of the day did.
  info->geometry.base_width = 320;
  info->geometry.base_height = 200;
  // The maximum covers the wider text modes, so a change to 640 columns stays within what was
  // announced.
  info->geometry.max_width = 640;
  info->geometry.max_height = 200;
  info->geometry.aspect_ratio = 4.0f / 3.0f;
  info->timing.fps = core_fps;
  info->timing.sample_rate = core_sample_rate;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API void retro_reset() {
  if (!core) return;
  // Done before the new core is made: make_unique alone would build it while the old one still
  // held its recording.
  core.reset();  // ends the recording of the session before
  start(std::make_unique<QoltCore>(frontend, start_config()));
}

RETRO_API void retro_run() {
  if (!core) return;
  bool changed = false;
  // Options are looked at before the frame runs, so a recording switched on or off changes between
  // two frames.
  if (frontend.environment && frontend.environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &changed) && changed)
    core->set_recording(recording_dir());
  core->run();
}

// The same size with or without a game, whatever the state holds; the zeros after the core's bytes
// fill it up.
RETRO_API size_t retro_serialize_size() { return core_state_size; }

RETRO_API bool retro_serialize(void* data, size_t size) { return core && core->serialize(data, size); }

RETRO_API bool retro_unserialize(const void* data, size_t size) { return core && core->unserialize(data, size); }

RETRO_API void retro_cheat_reset() {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API bool retro_load_game(const retro_game_info* game) {
  auto pixels = RETRO_PIXEL_FORMAT_XRGB8888;
  // Without an environment or with a frontend that refuses this pixel format the load fails before
  // anything is set up.
  if (!frontend.environment || !frontend.environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &pixels)) return false;
  frontend.environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(pad_descriptors));
  retro_keyboard_callback keyboard{keyboard_event};
  frontend.environment(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &keyboard);
  bool dupe = false;
  // Both the call and the answer must be true before the core may hand over a repeated frame.
  frontend.can_dupe = frontend.environment(RETRO_ENVIRONMENT_GET_CAN_DUPE, &dupe) && dupe;
  const char* dir = nullptr;
  // The condition covers the call and the pointer together; a frontend may accept the call and
  // still give no folder.
  save_dir = frontend.environment(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, &dir) && dir ? dir : "";

  if (game && game->data) {
    // A state file as the content: the game goes on from its moment.
    SavedMoment moment;
    // `own` is needed for the call but not handed on: the new core gets the moment alone.
    std::string own, error;
    // A view of the frontend's memory, used up within this call.
    const std::string_view bytes(static_cast<const char*>(game->data), game->size);
    if (!read_core_state(bytes, moment, own, &error)) {
      frontend.say(RETRO_LOG_ERROR, std::string("cannot load ") + (game->path ? game->path : "the content") + ": " + error);
      return false;
    }
    start(std::make_unique<QoltCore>(frontend, moment));
    return true;
  }
  // Also the way for a start without content.
  start(std::make_unique<QoltCore>(frontend, start_config()));
  return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

// Destroying the core ends its recording.
RETRO_API void retro_unload_game() { core.reset(); }

// NTSC stands for the 60 Hz family, which fits core_fps.
RETRO_API unsigned retro_get_region() { return RETRO_REGION_NTSC; }
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }
