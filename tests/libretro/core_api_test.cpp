// The libretro core through its C functions, as a frontend calls them: the module loaded with
// dlopen, a frontend of the test's own around it (options, a save folder, a pad the test holds,
// the frames and the sound kept), checked against the headless runner.
#ifdef QOLT_LIBRETRO_CORE
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libretro.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/picture.hpp"
#include "host/state_file.hpp"
#include "support/png_read.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using namespace qolt::testing;

// The core's functions, looked up once in the loaded module (listed once, for the members and their look-ups).
struct CoreApi {
  void* module = nullptr;
#define QOLT_RETRO_FNS(X)                                                                       \
  X(retro_set_environment) X(retro_set_video_refresh) X(retro_set_audio_sample_batch)          \
  X(retro_set_input_poll) X(retro_set_input_state) X(retro_init) X(retro_deinit)               \
  X(retro_get_system_info) X(retro_get_system_av_info) X(retro_load_game) X(retro_unload_game) \
  X(retro_run) X(retro_reset) X(retro_serialize_size) X(retro_serialize) X(retro_unserialize)
#define QOLT_RETRO_FN(name) decltype(&::name) name = nullptr;
  QOLT_RETRO_FNS(QOLT_RETRO_FN)
#undef QOLT_RETRO_FN

  static const CoreApi& get() {
    static const CoreApi api = [] {
      CoreApi a;
      a.module = dlopen(QOLT_LIBRETRO_CORE, RTLD_NOW | RTLD_LOCAL);
      if (!a.module) return a;
#define QOLT_RETRO_FN(name) a.name = reinterpret_cast<decltype(&::name)>(dlsym(a.module, #name));
      QOLT_RETRO_FNS(QOLT_RETRO_FN)
#undef QOLT_RETRO_FN
      return a;
    }();
    return api;
  }
};

// The frontend the test plays: one at a time, as a frontend holds one core.
struct TestFrontend {
  std::map<std::string, std::string> options{{"qolt_start_time", "12:00:00"}, {"qolt_record", "off"}};
  bool options_changed = false;
  std::string save_dir;
  bool shut_down = false;
  bool offers_dupes = false;  // the frontend would take a null frame as "the same again"
  std::vector<std::uint32_t> frame;  // the last picture, 320 pixels a row (or 640)
  unsigned width = 0, height = 0;
  std::vector<std::int16_t> sound;   // stereo frames
  std::array<bool, 16> buttons{};    // the RetroPad, by RETRO_DEVICE_ID_JOYPAD_*
  int stick_x = 0, stick_y = 0;
  retro_keyboard_event_t keyboard = nullptr;
  const retro_input_descriptor* descriptors = nullptr;
  std::vector<std::string> descriptions;

  static TestFrontend* now;

  static bool environment(unsigned cmd, void* data) {
    TestFrontend& f = *now;
    switch (cmd) {
      case RETRO_ENVIRONMENT_GET_VARIABLE: {
        auto* v = static_cast<retro_variable*>(data);
        const auto it = f.options.find(v->key);
        v->value = it == f.options.end() ? nullptr : it->second.c_str();
        return it != f.options.end();
      }
      case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        *static_cast<bool*>(data) = std::exchange(f.options_changed, false);
        return true;
      case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
        *static_cast<const char**>(data) = f.save_dir.c_str();
        return true;
      case RETRO_ENVIRONMENT_SHUTDOWN:
        f.shut_down = true;
        return true;
      case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        f.keyboard = static_cast<retro_keyboard_callback*>(data)->callback;
        return true;
      case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        for (auto* d = static_cast<const retro_input_descriptor*>(data); d->description; ++d)
          f.descriptions.push_back(std::to_string(d->device) + "/" + std::to_string(d->id) + " " + d->description);
        return true;
      case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        return *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
      case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
      case RETRO_ENVIRONMENT_SET_VARIABLES:
        return true;
      case RETRO_ENVIRONMENT_GET_CAN_DUPE:
        *static_cast<bool*>(data) = f.offers_dupes;
        return true;
      default:
        return false;  // no log
    }
  }
  static void video(const void* data, unsigned w, unsigned h, std::size_t pitch) {
    ASSERT_NE(data, nullptr);
    now->width = w, now->height = h;
    now->frame.resize(static_cast<std::size_t>(w) * h);
    for (unsigned y = 0; y < h; ++y)
      std::memcpy(&now->frame[y * w], static_cast<const char*>(data) + y * pitch, w * 4);
  }
  static std::size_t audio(const std::int16_t* d, std::size_t frames) {
    now->sound.insert(now->sound.end(), d, d + 2 * frames);
    return frames;
  }
  static void poll() {}
  static std::int16_t input(unsigned port, unsigned device, unsigned index, unsigned id) {
    if (port != 0) return 0;
    if (device == RETRO_DEVICE_JOYPAD) return id < 16 && now->buttons[id] ? 1 : 0;
    if (device == RETRO_DEVICE_ANALOG && index == RETRO_DEVICE_INDEX_ANALOG_LEFT)
      return static_cast<std::int16_t>(id == RETRO_DEVICE_ID_ANALOG_X ? now->stick_x : now->stick_y);
    return 0;
  }
};
TestFrontend* TestFrontend::now = nullptr;

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(api.module, nullptr) << dlerror();
    f.save_dir = dir.path().string();
    TestFrontend::now = &f;
    api.retro_set_environment(&TestFrontend::environment);
    api.retro_set_video_refresh(&TestFrontend::video);
    api.retro_set_audio_sample_batch(&TestFrontend::audio);
    api.retro_set_input_poll(&TestFrontend::poll);
    api.retro_set_input_state(&TestFrontend::input);
    api.retro_init();
  }
  void TearDown() override {
    if (loaded) api.retro_unload_game();
    api.retro_deinit();
  }
  void load(const retro_game_info* game = nullptr) {
    ASSERT_TRUE(api.retro_load_game(game));
    loaded = true;
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) api.retro_run();
  }
  // Holds a RetroPad button for `frames` frames, then lets go for one.
  void press(unsigned id, int frames = 6) {
    f.buttons[id] = true;
    run(frames);
    f.buttons[id] = false;
    run(1);
  }
  std::string state() {
    std::string s(api.retro_serialize_size(), '\0');
    EXPECT_TRUE(api.retro_serialize(s.data(), s.size()));
    return s;
  }
  // The picture of the headless runner's screenshot at `seconds` of this script, as the
  // frontend's colours.
  std::vector<std::uint32_t> headless_picture(const std::string& script, const std::string& seconds) {
    const HeadlessRun r = run_headless(script + seconds + " screenshot shot.png\n" + seconds + " end\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const IndexedPng png = read_indexed_png((r.dir / "shot.png").string());
    std::vector<std::uint32_t> out;
    for (unsigned char i : png.pixels) {
      const png_color c = png.palette[i];
      out.push_back(0xFF000000u | (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue);
    }
    return out;
  }

  const CoreApi& api = CoreApi::get();
  TempDir dir{"libretro"};
  TestFrontend f;
  bool loaded = false;
};

TEST_F(CoreTest, TellsTheFrontendItsPictureSoundAndPad) {
  retro_system_av_info av{};
  api.retro_get_system_av_info(&av);
  EXPECT_EQ(av.timing.fps, 60.0);
  EXPECT_EQ(av.timing.sample_rate, 44100.0);
  EXPECT_EQ(av.geometry.base_width, 320u);
  EXPECT_EQ(av.geometry.base_height, 200u);
  EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 4.0f / 3.0f);
  retro_system_info info{};
  api.retro_get_system_info(&info);
  EXPECT_STREQ(info.library_name, "QOLT");
  EXPECT_STREQ(info.library_version, QOLT_VERSION);
  load();
  EXPECT_NE(f.keyboard, nullptr);
  const std::vector<std::string> table{
      "1/6 Walk left",     "1/7 Walk right",        "1/4 Menu up (8)",      "1/5 Menu down (2)",
      "1/0 Jump (joystick button B)", "1/1 Run (joystick button A)", "1/3 Space (choose)", "1/2 Q (quit to the menu)",
      "5/0 Joystick X",    "5/1 Joystick Y"};
  EXPECT_EQ(f.descriptions, table);
  run(1);
  EXPECT_EQ(f.width, 320u);
  EXPECT_EQ(f.height, 200u);
  EXPECT_EQ(f.sound.size(), 2u * 735);  // a frame's 1/60 s of 44100 Hz, in stereo
}

// Machine time as a script writes it: seconds with nine decimals.
std::string script_time(long long nanos) {
  char b[32];
  std::snprintf(b, sizeof b, "%lld.%09lld", nanos / 1'000'000'000, nanos % 1'000'000'000);
  return b;
}
long long frame_time(long long frames) { return frames * 50'000'000 / 3; }

class RecordingTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    f.options["qolt_record"] = "on";
    load();
  }
  std::string recording() const {
    for (const auto& e : fs::directory_iterator(dir / "qolt"))
      if (e.path().extension() == ".txt") return read_file(e.path());
    return "";
  }
  // The headless runner's picture at frame `frames`' end of the recording so far.
  std::vector<std::uint32_t> replayed(long long frames) {
    const std::string at = script_time(frame_time(frames));
    return headless_picture(recording(), at);
  }
};

// Frame N ends at N/60 s of machine time exactly: the picture then is the headless runner's at
// that moment, through the same palette, in the title, the menu and play, and the recording of
// the RetroPad's input replays to it.
TEST_F(RecordingTest, EachFrameShowsTheReplayedRecordingsPictureAtItsMachineTime) {
  long long frames = 0;
  auto check = [&](const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(f.frame, replayed(frames));
  };
  auto go = [&](int n) {
    run(n);
    frames += n;
  };
  auto hold = [&](unsigned id, int n) {
    f.buttons[id] = true;
    go(n);
    f.buttons[id] = false;
  };
  go(1);
  check("the first frame");
  go(96);
  check("the title");
  go(203);
  check("the menu at 5 s");
  hold(RETRO_DEVICE_ID_JOYPAD_DOWN, 1);  // a step down the menu and back up
  go(10);
  hold(RETRO_DEVICE_ID_JOYPAD_UP, 1);
  go(10);
  hold(RETRO_DEVICE_ID_JOYPAD_START, 2);  // game A
  go(300);
  check("the phase begins");
  hold(RETRO_DEVICE_ID_JOYPAD_RIGHT, 40);
  check("walking right");
  f.buttons[RETRO_DEVICE_ID_JOYPAD_Y] = true;  // running left
  hold(RETRO_DEVICE_ID_JOYPAD_LEFT, 30);
  f.buttons[RETRO_DEVICE_ID_JOYPAD_Y] = false;
  hold(RETRO_DEVICE_ID_JOYPAD_B, 1);  // a tap of one frame still jumps: it is held six ticks
  go(20);
  check("a tapped jump");
  f.stick_x = 30000;  // the analog stick to the right
  go(30);
  f.stick_x = 0;
  go(5);
  check("the analog stick");
  hold(RETRO_DEVICE_ID_JOYPAD_SELECT, 2);  // Q: back to the menu
  go(60);
  check("back on the menu");
  const std::string r = recording();
  for (const char* line : {" key 2\n", " key 8\n", " key space\n", " key q\n", " joystick 255 75\n", " joystick 0 75\n",
                           " button b down\n", " button a down\n"})
    EXPECT_NE(r.find(line), std::string::npos) << line;
  // The tap's button stays down for six clock ticks: let go 330 ms after it went down.
  const auto down = r.find(" button b down\n"), up = r.find(" button b up\n", down);
  ASSERT_NE(up, std::string::npos);
  auto time_before = [&](std::size_t at) { return std::stod(r.substr(r.rfind('\n', at) + 1)); };
  EXPECT_GE(time_before(up) - time_before(down), 0.330);
  EXPECT_LT(time_before(up) - time_before(down), 0.330 + 1.0 / 60);
}

TEST_F(RecordingTest, TheKeyboardReachesTheKeyBufferAsInTheWindow) {
  ASSERT_NE(f.keyboard, nullptr);
  struct Key {
    unsigned code;
    std::uint32_t character;
    std::uint16_t mods;
    const char* line;  // the recorded key ("" for none)
  } keys[] = {
      {RETROK_SPACE, ' ', 0, "key space"},
      {RETROK_a, 'a', 0, "key a"},
      {RETROK_a, 'A', RETROKMOD_SHIFT, "key A"},
      {RETROK_a, 0, RETROKMOD_SHIFT, "key A"},  // a frontend that tells no character
      {RETROK_c, 3, RETROKMOD_CTRL, "key \\x03"},
      {RETROK_x, 'x', RETROKMOD_ALT, "key \\x00\\x2d"},
      {RETROK_UP, 0, 0, "key up"},
      {RETROK_KP8, '8', RETROKMOD_NUMLOCK, "key 8"},
      {RETROK_KP8, 0, 0, "key up"},  // Num Lock off: the keypad's cursor key
      {RETROK_KP5, 0, 0, ""},
      {RETROK_RETURN, '\r', 0, "key enter"},
      {RETROK_F1, 0, 0, "key f1"},
      {RETROK_UNKNOWN, 0x00E9, 0, "key \\x82"},  // é, a second character of one key
      {RETROK_LSHIFT, 0, RETROKMOD_SHIFT, ""},
  };
  run(1);  // the stick and buttons told first
  for (const Key& k : keys) {
    SCOPED_TRACE(k.line);
    const std::size_t before = recording().size();
    f.keyboard(true, k.code, k.character, k.mods);
    f.keyboard(false, k.code, 0, k.mods);
    run(1);
    const std::string added = recording().substr(before);
    if (*k.line == '\0') {
      EXPECT_EQ(added, "");
    } else {
      EXPECT_EQ(added.substr(added.find(' ') + 1), std::string(k.line) + "\n");
    }
  }
}

// A frontend that takes dupes still gets every frame whole, with its pitch: RetroArch takes a
// screenshot of a duped frame with the dupe's pitch of 0 (every row its first). The title and the
// menu stand still for many frames.
TEST_F(CoreTest, EveryFrameIsHandedOverWholeAlsoToAFrontendThatTakesDupes) {
  f.offers_dupes = true;
  load();
  for (int i = 0; i < 300; ++i) api.retro_run();  // video() asserts a frame with data each time
  EXPECT_EQ(f.width, 320u);
  EXPECT_EQ(f.frame.size(), 320u * 200u);
}

TEST_F(CoreTest, StatesAreOfOneSizeAndTheSameForTheSameMoment) {
  load();
  run(400);
  const std::string a = state(), b = state();
  EXPECT_EQ(a.size(), api.retro_serialize_size());
  EXPECT_EQ(a, b);
  std::string small(api.retro_serialize_size() - 1, '\0');
  EXPECT_FALSE(api.retro_serialize(small.data(), small.size()));
  // The state's file is QOLT's own, padded: the window and the headless runner read it.
  SavedMoment m;
  std::string error;
  ASSERT_TRUE(decode_state(a, m, &error)) << error;
  EXPECT_EQ(m.moment, frame_time(400));
}

// The largest state of a long run of generated play fits the fixed size with room to spare: the
// pad changing every few frames, a key typed into the buffer every frame (the input since the
// keyframe is what grows a state), for twenty minutes from start-up.
TEST_F(CoreTest, ALongRunsLargestStateFitsTheFixedSize) {
  load();
  std::uint32_t r = 2027;
  auto next = [&r] { return (r = r * 1664525u + 1013904223u) >> 8; };
  // Not the menu's up and down: Start then always chooses game A, never the quit screen.
  const unsigned pad[] = {RETRO_DEVICE_ID_JOYPAD_B, RETRO_DEVICE_ID_JOYPAD_Y, RETRO_DEVICE_ID_JOYPAD_START,
                          RETRO_DEVICE_ID_JOYPAD_SELECT, RETRO_DEVICE_ID_JOYPAD_LEFT, RETRO_DEVICE_ID_JOYPAD_RIGHT};
  std::string s(api.retro_serialize_size(), '\0');
  std::size_t largest = 0;
  for (int frame = 0; frame < 20 * 60 * 60 && !f.shut_down; ++frame) {
    if (next() % 4 == 0)
      for (unsigned id : pad) f.buttons[id] = next() % 3 == 0;
    if (next() % 50 == 0) f.stick_x = static_cast<int>(next() % 65535) - 32767;
    const unsigned key = RETROK_a + next() % 26;
    if (key != RETROK_q) {
      f.keyboard(true, key, key - RETROK_a + 'a', 0);
      f.keyboard(false, key, 0, 0);
    }
    api.retro_run();
    ASSERT_TRUE(api.retro_serialize(s.data(), s.size())) << "frame " << frame;
    // The state file's length: its 32-byte header, then the body whose length is at byte 16.
    std::size_t body = 0;
    for (int i = 0; i < 8; ++i) body |= std::size_t{static_cast<unsigned char>(s[16 + static_cast<std::size_t>(i)])} << (8 * i);
    largest = std::max(largest, 32 + body);
  }
  EXPECT_FALSE(f.shut_down) << "the generated play quit the game";
  std::printf("largest state of the run: %zu bytes of %zu\n", largest, s.size());
  EXPECT_LT(largest * 4, s.size()) << "a state of " << largest << " bytes leaves less than four times its room";
}

// Going back to a state and playing the same pad again ends on the same picture and state, also
// with a button held across the state's moment and a step repeating (what the pad remembers is
// in the state): what rewinding, run-ahead and a netplay rollback do.
TEST_F(CoreTest, AStateLoadedAgainPlaysOnAsBefore) {
  load();
  run(300);
  press(RETRO_DEVICE_ID_JOYPAD_START, 2);
  run(290);
  auto play = [&] {
    f.buttons[RETRO_DEVICE_ID_JOYPAD_RIGHT] = true;
    f.buttons[RETRO_DEVICE_ID_JOYPAD_B] = true;
    run(3);
    f.buttons[RETRO_DEVICE_ID_JOYPAD_B] = false;
    run(20);
    f.buttons[RETRO_DEVICE_ID_JOYPAD_RIGHT] = false;
    f.buttons[RETRO_DEVICE_ID_JOYPAD_DOWN] = true;
    run(40);
    f.buttons[RETRO_DEVICE_ID_JOYPAD_DOWN] = false;
    run(20);
  };
  f.buttons[RETRO_DEVICE_ID_JOYPAD_B] = true;  // held across the moment
  run(1);
  const std::string at = state();
  play();
  const std::vector<std::uint32_t> picture = f.frame;
  const std::string end = state();
  for (int again = 0; again < 2; ++again) {
    SCOPED_TRACE(again);
    // Something else played first, as a frontend's run-ahead frames do.
    f.buttons[RETRO_DEVICE_ID_JOYPAD_LEFT] = true;
    f.buttons[RETRO_DEVICE_ID_JOYPAD_B] = false;
    run(again * 7 + 1);
    f.buttons[RETRO_DEVICE_ID_JOYPAD_LEFT] = false;
    f.buttons[RETRO_DEVICE_ID_JOYPAD_B] = true;
    ASSERT_TRUE(api.retro_unserialize(at.data(), at.size()));
    play();
    EXPECT_EQ(f.frame, picture);
    EXPECT_EQ(state(), end);
  }
}

// A state the core wrote, as a file, loads with `qolt --headless --load` and goes on as the core
// went on; a headless `save` loads in the core and goes on as the headless run did.
TEST_F(CoreTest, StatesGoBetweenTheCoreAndTheHeadlessRunner) {
  load();
  run(300);
  press(RETRO_DEVICE_ID_JOYPAD_START, 2);
  run(250);
  f.buttons[RETRO_DEVICE_ID_JOYPAD_RIGHT] = true;
  run(5);
  f.buttons[RETRO_DEVICE_ID_JOYPAD_RIGHT] = false;
  run(1);
  const std::string s = state();
  const fs::path file = dir / "core.state";
  { std::ofstream(file, std::ios::binary) << s; }
  run(120);  // no input: the stick goes back to the centre, nothing else
  const long long frames = 300 + 3 + 250 + 5 + 1 + 120;
  const std::string at = script_time(frame_time(frames));
  const HeadlessRun from_core = run_headless(at + " screenshot shot.png\n" + at + " end\n", "--load '" + file.string() + "'");
  ASSERT_EQ(from_core.status, 0) << from_core.err;
  const IndexedPng png = read_indexed_png((from_core.dir / "shot.png").string());
  std::vector<std::uint32_t> headless;
  for (unsigned char i : png.pixels)
    headless.push_back(0xFF000000u | (std::uint32_t{png.palette[i].red} << 16) | (std::uint32_t{png.palette[i].green} << 8) |
                       png.palette[i].blue);
  EXPECT_EQ(f.frame, headless);

  // The other way: a headless save 0.4 s after a frame's end, between two frames.
  const HeadlessRun source = run_headless("0 machine 08:30:00 1\n0 joystick 75 75\n4.5 key space\n9.4 save s.qsave\n");
  ASSERT_EQ(source.status, 0) << source.err;
  const std::string q = source.file("s.qsave");
  ASSERT_TRUE(api.retro_unserialize(q.data(), q.size()));
  run(37);  // to 10 s: the first frame ends at the next frame end after 9.4 s
  EXPECT_EQ(f.frame, headless_picture("0 machine 08:30:00 1\n0 joystick 75 75\n4.5 key space\n", "10.000000000"));
}

TEST_F(CoreTest, BytesThatAreNoStateAreRefusedAndTheGameGoesOn) {
  load();
  run(200);
  const std::string good = state();
  run(1);
  const std::vector<std::uint32_t> next = f.frame;
  const std::string end = state();
  ASSERT_TRUE(api.retro_unserialize(good.data(), good.size()));
  SavedMoment m;
  ASSERT_TRUE(decode_state(good, m, nullptr));
  const std::size_t file_size = encode_state(m).size();
  struct Bad {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"nothing", ""},
      {"zeros", std::string(good.size(), '\0')},
      {"cut in its file", good.substr(0, file_size / 2)},
      {"a byte of the file changed", [&] { std::string b = good; b[file_size / 2] ^= 1; return b; }()},
      {"a byte of the pad's part changed", [&] { std::string b = good; b[file_size + 8 + 4 + 3] ^= 1; return b; }()},
      {"the pad's part cut", good.substr(0, file_size + 8 + 6)},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    EXPECT_FALSE(api.retro_unserialize(b.bytes.data(), b.bytes.size()));
  }
  run(1);
  EXPECT_EQ(f.frame, next);
  EXPECT_EQ(state(), end);
}

// Loading a state of the recorded timeline again (run-ahead, rewinding) takes back what the
// recording holds after it, the input of the frame after it too; any other state starts the
// recording over from it. Either way the recording replays to the picture the core shows.
TEST_F(RecordingTest, LoadsKeepTheRecordingTheTimelineAsPlayed) {
  run(300);
  press(RETRO_DEVICE_ID_JOYPAD_START, 2);
  run(250);
  long long frames = 300 + 3 + 250;
  for (int i = 0; i < 5; ++i) {
    const std::string at = state();
    f.buttons[RETRO_DEVICE_ID_JOYPAD_LEFT] = true;  // run ahead with the wrong pad
    run(3);
    f.buttons[RETRO_DEVICE_ID_JOYPAD_LEFT] = false;
    ASSERT_TRUE(api.retro_unserialize(at.data(), at.size()));
    f.buttons[RETRO_DEVICE_ID_JOYPAD_RIGHT] = i % 2 == 0;
    run(4);
    frames += 4;
  }
  f.buttons[RETRO_DEVICE_ID_JOYPAD_RIGHT] = false;
  run(10);
  frames += 10;
  EXPECT_EQ(f.frame, replayed(frames));
  EXPECT_EQ(recording().find(" joystick 0 75"), std::string::npos);
  // A state from elsewhere: the recording starts from it.
  const HeadlessRun source = run_headless("0 joystick 75 75\n4.5 key space\n9 save s.qsave\n");
  const std::string q = source.file("s.qsave");
  ASSERT_TRUE(api.retro_unserialize(q.data(), q.size()));
  f.buttons[RETRO_DEVICE_ID_JOYPAD_RIGHT] = true;
  run(30);
  EXPECT_NE(recording().find(" from "), std::string::npos);
  const std::vector<std::uint32_t> shown = f.frame;
  // The recording's from-state lies beside it, named by its line.
  std::string r = recording();
  const std::string t = script_time(9'000'000'000 + frame_time(30));
  const fs::path rec = dir / "qolt" / "replay.txt";
  { std::ofstream(rec) << r << t << " screenshot " << (dir / "shot.png").string() << "\n" << t << " end\n"; }
  // The from line names the state relative to the recording's folder: replay it from there.
  const std::string cmd = "'" + std::string(QOLT_BINARY) + "' --headless --script '" + rec.string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const IndexedPng png = read_indexed_png((dir / "shot.png").string());
  ASSERT_TRUE(png.ok);
  std::vector<std::uint32_t> replay;
  for (unsigned char i : png.pixels)
    replay.push_back(0xFF000000u | (std::uint32_t{png.palette[i].red} << 16) | (std::uint32_t{png.palette[i].green} << 8) |
                     png.palette[i].blue);
  EXPECT_EQ(shown, replay);
}

// The quit screen's key ends the program: the core asks the frontend to shut down, and the
// recording ends a nanosecond after the game's last instant.
TEST_F(RecordingTest, TheQuitScreensKeyShutsTheFrontendDown) {
  run(300);
  for (int i = 0; i < 3; ++i) {
    press(RETRO_DEVICE_ID_JOYPAD_DOWN, 1);
    run(5);
  }
  press(RETRO_DEVICE_ID_JOYPAD_START, 2);
  run(120);
  EXPECT_FALSE(f.shut_down);
  press(RETRO_DEVICE_ID_JOYPAD_START, 2);
  for (int i = 0; i < 600 && !f.shut_down; ++i) run(1);
  EXPECT_TRUE(f.shut_down);
  const std::string r = recording();
  EXPECT_EQ(r.substr(r.size() - 4), "end\n");
  const HeadlessRun replay = run_headless(r);
  EXPECT_EQ(replay.status, 0) << replay.err;
}

}  // namespace
}  // namespace qolt
#else
#include <gtest/gtest.h>
TEST(CoreTest, NeedsLibretroHeader) { GTEST_SKIP() << "built without libretro.h (Debian: retroarch-dev)"; }
#endif
