#pragma once
// The emulated PC as the game sees it: screen and text, drawing, sprite images, the speaker,
// keyboard, joystick and clock. Every operation charges machine time; input arrives from the
// host at the machine time it takes effect.
#include <deque>
#include <string>
#include <string_view>

#include "platform/catalogue.hpp"
#include "platform/draw.hpp"
#include "platform/host.hpp"
#include "platform/input.hpp"
#include "platform/machine_time.hpp"
#include "platform/music.hpp"
#include "platform/screen.hpp"
#include "platform/sprite.hpp"

namespace qolt {

struct PcConfig {
  // The speeds a machine can be given: from a hundredth of the reference PC to a thousand times it.
  static constexpr double min_speed = 0.01;
  static constexpr double max_speed = 1000;

  Nanos start_time_of_day = 12 * 3600 * MachineTime::second;
  double speed = 1.0;
  bool operator==(const PcConfig&) const = default;
};

// The whole state of the emulated PC as plain data: what a save state holds of it.
struct PcState {
  PcConfig config;
  Nanos now = 0;
  ScreenContents screen;
  SpriteCatalogue sprites;
  MusicPlayerState music;
  std::deque<std::string> keys;
  JoystickState joystick;
  bool operator==(const PcState&) const = default;
};

class Pc : private SyncHandler {
 public:
  Pc(Host& host, PcConfig config);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;
  ~Pc() override;

  // --- Screen, palette and text ---
  void set_mode(ScreenMode mode) { screen_.set_mode(mode); }
  void clear_screen() { screen_.clear_screen(); }
  void reset_palette() { screen_.reset_palette(); }
  void set_palette(std::int64_t index, std::int64_t value) { screen_.set_palette(index, value); }
  void locate(int row, int column) { screen_.locate(row, column); }
  void set_text_colour(int colour) { screen_.set_text_colour(colour); }
  void print_text(std::string_view text, bool line_end) { screen_.print_text(text, line_end); }
  void print_number(float value, bool line_end) { screen_.print_number(value, line_end); }

  // --- Drawing and pictures ---
  void draw(std::string_view script) { qolt::draw(screen_, script); }
  void place(float x, float y, const SpriteImage& image, PlaceMode mode) { qolt::place(screen_, x, y, image, mode); }
  void place(float x, float y, SpriteId id, PlaceMode mode) { place(x, y, sprites_[id], mode); }
  void build_sprites();
  const SpriteCatalogue& sprites() const { return sprites_; }

  // --- Speaker ---
  void play(std::string_view tune);

  // --- Keyboard, joystick, clock ---
  std::string read_key();       // "" when no key is waiting; never waits
  int stick(int n);             // n 0..3: a fresh measurement, axis n's reading 0..255
  int button(int n);            // n 0..7: -1 or 0; even n latched, odd n live
  float clock();                // seconds since midnight, moving at clock ticks
  // Reads the clock again and again until the reading minus `mark` is more than `threshold`
  // (or the reading went back past midnight); returns the last reading.
  float wait_past(float mark, float threshold);

  // --- For the host and the tools ---
  Host& host() { return host_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  MachineTime& time() { return time_; }
  const MachineTime& time() const { return time_; }
  KeyBuffer& keyboard() { return keys_; }
  Joystick& joystick() { return joystick_; }
  MusicPlayer& music() { return music_; }
  const PcConfig& config() const { return config_; }
  // The whole machine now, and a return to a state taken earlier (its machine time, clock and
  // speed included); the host's next sync comes at once.
  PcState save_state() const;
  void restore_state(const PcState& state);
  // Tells the host that the game reached a trace point (the start of a world update).
  void trace_point() { host_.trace_point(*this); }

 private:
  Nanos on_sync(Nanos now) override;

  Host& host_;
  PcConfig config_;
  MachineTime time_;
  Screen screen_;
  SpriteCatalogue sprites_;
  MusicPlayer music_;
  KeyBuffer keys_;
  Joystick joystick_;
};

}  // namespace qolt
