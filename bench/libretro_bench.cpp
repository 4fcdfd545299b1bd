// What a frame of the libretro core costs, set against the headless runner for the same machine
// time: a minute in the menu and a minute of play, the core dlopened as a frontend loads it and
// run one retro_run at a time (its picture handed over, its sound synthesised as 44.1 kHz stereo
// and taken), the headless runner straight through the same minute without outputs and with its
// sound written to a WAV file. "per_frame" is the CPU time of one 1/60 s of machine time.
#include <benchmark/benchmark.h>

#ifdef QOLT_LIBRETRO_CORE
#include <dlfcn.h>
#include <libretro.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless_runner.hpp"
#include "host/headless/script.hpp"
#include "play_script.hpp"
#include "session/session.hpp"

namespace {

constexpr int frames_per_second = 60;
constexpr double minute = 60;

// The core's functions, looked up once in the module.
struct Core {
  void* module = nullptr;
  decltype(&retro_set_environment) set_environment = nullptr;
  decltype(&retro_set_video_refresh) set_video = nullptr;
  decltype(&retro_set_audio_sample_batch) set_audio = nullptr;
  decltype(&retro_set_input_poll) set_poll = nullptr;
  decltype(&retro_set_input_state) set_input = nullptr;
  decltype(&retro_init) init = nullptr;
  decltype(&retro_deinit) deinit = nullptr;
  decltype(&retro_load_game) load = nullptr;
  decltype(&retro_unload_game) unload = nullptr;
  decltype(&retro_run) run = nullptr;

  static const Core& get() {
    static const Core core = [] {
      Core c;
      // QOLT_BENCH_CORE names another build of the core, to set two side by side.
      const char* other = std::getenv("QOLT_BENCH_CORE");
      c.module = dlopen(other && *other ? other : QOLT_LIBRETRO_CORE, RTLD_NOW | RTLD_LOCAL);
      if (!c.module) return c;
      auto fn = [&c](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(c.module, name));
      };
      fn(c.set_environment, "retro_set_environment");
      fn(c.set_video, "retro_set_video_refresh");
      fn(c.set_audio, "retro_set_audio_sample_batch");
      fn(c.set_poll, "retro_set_input_poll");
      fn(c.set_input, "retro_set_input_state");
      fn(c.init, "retro_init");
      fn(c.deinit, "retro_deinit");
      fn(c.load, "retro_load_game");
      fn(c.unload, "retro_unload_game");
      fn(c.run, "retro_run");
      return c;
    }();
    return core;
  }
};

// The RetroPad of one frame.
struct PadFrame {
  std::array<bool, 16> buttons{};
  std::int16_t stick_x = 0;
};

// A frontend as thin as one can be: it takes every frame and every sample (without copying
// them: a frontend hands them to its video and audio drivers) and holds the pad of this frame.
struct BenchFrontend {
  const PadFrame* pad = nullptr;
  std::size_t samples = 0;
  std::uint64_t pictures = 0;

  static BenchFrontend* now;

  static bool environment(unsigned cmd, void* data) {
    switch (cmd) {
      case RETRO_ENVIRONMENT_GET_VARIABLE: {
        auto* v = static_cast<retro_variable*>(data);
        v->value = std::string_view(v->key) == "qolt_start_time" ? "12:00:00" : "off";
        return true;
      }
      case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        return *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
      case RETRO_ENVIRONMENT_GET_CAN_DUPE:
        *static_cast<bool*>(data) = true;
        return true;
      case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
      case RETRO_ENVIRONMENT_SET_VARIABLES:
      case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
      case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        return true;
      default:
        return false;
    }
  }
  static void video(const void* data, unsigned, unsigned, std::size_t) {
    if (data) ++now->pictures;
    benchmark::DoNotOptimize(data);
  }
  static std::size_t audio(const std::int16_t* d, std::size_t frames) {
    benchmark::DoNotOptimize(d);
    now->samples += frames;
    return frames;
  }
  static void poll() {}
  static std::int16_t input(unsigned port, unsigned device, unsigned index, unsigned id) {
    if (port != 0 || !now->pad) return 0;
    if (device == RETRO_DEVICE_JOYPAD) return id < 16 && now->pad->buttons[id] ? 1 : 0;
    if (device == RETRO_DEVICE_ANALOG && index == RETRO_DEVICE_INDEX_ANALOG_LEFT && id == RETRO_DEVICE_ID_ANALOG_X)
      return now->pad->stick_x;
    return 0;
  }
};
BenchFrontend* BenchFrontend::now = nullptr;

// The play of play_for() as RetroPad frames: Start for Space (game A from the menu), the stick
// full left or right, B for the jump button, Y for the run button, from the same sequence.
std::vector<PadFrame> pad_play(double seconds) {
  const int frames = static_cast<int>(seconds * frames_per_second);
  std::vector<PadFrame> pad(static_cast<std::size_t>(frames));
  auto at = [](double t) { return static_cast<int>(t * frames_per_second); };
  auto hold = [&](int from, int to, auto set) {
    for (int f = std::max(from, 0); f < std::min(to, frames); ++f) set(pad[static_cast<std::size_t>(f)]);
  };
  std::uint32_t r = 12345;
  auto next = [&r] { return r = r * 1664525u + 1013904223u; };
  for (double t = 4; t + 1.5 < seconds; t += 1.5) {
    hold(at(t), at(t) + 3, [](PadFrame& p) { p.buttons[RETRO_DEVICE_ID_JOYPAD_START] = true; });
    const std::int16_t x = next() % 2 ? 32767 : -32767;
    hold(at(t + 0.1), at(t + 1.6), [x](PadFrame& p) { p.stick_x = x; });
    hold(at(t + 0.4), at(t + 0.7), [](PadFrame& p) { p.buttons[RETRO_DEVICE_ID_JOYPAD_B] = true; });
    if (next() % 4 == 1) hold(at(t + 0.8), at(t + 1.3), [](PadFrame& p) { p.buttons[RETRO_DEVICE_ID_JOYPAD_Y] = true; });
  }
  return pad;
}

// Runs the core for the pad's frames, a load and an unload around them, per iteration.
void run_core(benchmark::State& state, const std::vector<PadFrame>& pad) {
  const Core& core = Core::get();
  if (!core.module) {
    state.SkipWithError(dlerror());
    return;
  }
  BenchFrontend frontend;
  BenchFrontend::now = &frontend;
  core.set_environment(&BenchFrontend::environment);
  core.set_video(&BenchFrontend::video);
  core.set_audio(&BenchFrontend::audio);
  core.set_poll(&BenchFrontend::poll);
  core.set_input(&BenchFrontend::input);
  core.init();
  for (auto _ : state) {
    if (!core.load(nullptr)) {
      state.SkipWithError("the core did not start");
      break;
    }
    for (const PadFrame& p : pad) {
      frontend.pad = &p;
      core.run();
    }
    core.unload();
  }
  core.deinit();
  const double frames = static_cast<double>(pad.size());
  state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
  state.counters["samples_per_frame"] = static_cast<double>(frontend.samples) / frames /
                                        static_cast<double>(state.iterations());
}

void BM_CoreMenuMinute(benchmark::State& state) { run_core(state, std::vector<PadFrame>(60 * frames_per_second)); }
BENCHMARK(BM_CoreMenuMinute)->Unit(benchmark::kMillisecond);

void BM_CorePlayMinute(benchmark::State& state) { run_core(state, pad_play(minute)); }
BENCHMARK(BM_CorePlayMinute)->Unit(benchmark::kMillisecond);

// The headless runner through the same minute, with its sound in a WAV file or without sound.
void run_headless(benchmark::State& state, const std::vector<qolt::ScriptEvent>& events, bool sound) {
  const std::string wav =
      (std::filesystem::temp_directory_path() / ("qolt-libretro-bench-" + std::to_string(getpid()) + ".wav")).string();
  for (auto _ : state) {
    qolt::HeadlessOptions options;
    options.events = events;
    if (sound) options.audio_path = wav;
    qolt::HeadlessRunner runner(std::move(options));
    std::string error;
    if (!runner.open_outputs(&error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    const std::unique_ptr<qolt::Session> session = runner.make_session(qolt::PcConfig{});
    runner.run(*session);
  }
  std::remove(wav.c_str());
  state.counters["per_frame"] =
      benchmark::Counter(minute * frames_per_second,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<qolt::ScriptEvent> menu_script() {
  std::vector<qolt::ScriptEvent> events;
  qolt::ScriptError error;
  if (!qolt::parse_script("0 joystick 75 75\n60 end\n", events, error)) events.clear();
  return events;
}

void BM_HeadlessMenuMinute(benchmark::State& state) { run_headless(state, menu_script(), state.range(0) != 0); }
BENCHMARK(BM_HeadlessMenuMinute)->ArgName("sound")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HeadlessPlayMinute(benchmark::State& state) {
  run_headless(state, qolt::bench::play_for(minute), state.range(0) != 0);
}
BENCHMARK(BM_HeadlessPlayMinute)->ArgName("sound")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
#endif

BENCHMARK_MAIN();
