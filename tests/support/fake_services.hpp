#pragma once
// Services for the real-time host made up for tests: a clock that moves only when the host
// sleeps or the test says so, events handed in by the test (or due at a real time), and a
// record of what was shown, sounded and saved.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/host_services.hpp"

namespace qolt::testing {

constexpr Nanos fake_ms = 1'000'000;

class FakeServices final : public HostServices {
 public:
  Nanos clock = 1000 * fake_ms;
  std::deque<HostEvent> events;
  // Events that arrive while the host sleeps, at the given real time.
  std::vector<std::pair<Nanos, HostEvent>> later;
  std::vector<RowBand> shown;
  std::vector<bool> shown_whole;
  std::vector<SoundEntry> sounds;
  std::vector<Nanos> waits;
  std::vector<std::string> statuses;
  int polls = 0;
  int sound_stops = 0;
  bool sound_resting = false;
  std::vector<Nanos> sound_rests, sound_wakes;  // the real times the speaker rested and woke
  int sounds_while_resting = 0;
  double gain = -1;
  std::vector<IndexedImage> saved;
  RgbaImage icon;
  int fullscreen_toggles = 0;
  Nanos turns = 0;

  Nanos now() override { return clock; }
  void wait(Nanos d) override {
    waits.push_back(d);
    clock += d;
    for (auto it = later.begin(); it != later.end();) {
      if (it->first <= clock) {
        events.push_back(it->second);
        it = later.erase(it);
      } else {
        ++it;
      }
    }
  }
  bool next_event(HostEvent& e) override {
    ++polls;
    if (events.empty()) return false;
    e = events.front();
    events.pop_front();
    return true;
  }
  bool present(const Picture&, RowBand changed, bool whole) override {
    if (on_present) on_present();
    shown.push_back(changed);
    shown_whole.push_back(whole);
    return true;
  }
  Nanos frame_period() override { return 16 * fake_ms; }
  PixelOrder pixel_order() const override { return PixelOrder::xrgb; }
  void sound(const SoundEntry& e) override {
    sounds.push_back(e);
    if (sound_resting) ++sounds_while_resting;
  }
  void stop_sound() override { ++sound_stops; }
  void rest_sound() override {
    sound_resting = true;
    sound_rests.push_back(clock);
  }
  void wake_sound() override {
    sound_resting = false;
    sound_wakes.push_back(clock);
  }
  void set_volume(double g) override { gain = g; }
  std::map<std::string, std::string> slots;  // save states by slot
  bool store_refused = false;  // the storage is full
  bool terminal = true;
  bool has_terminal() const override { return terminal; }
  bool store_state(const std::string& slot, const std::string& bytes, std::string* where, std::string* error) override {
    if (where) *where = "slot " + slot;
    if (store_refused) {
      if (error) *error = "cannot save in slot " + slot + ": full";
      return false;
    }
    slots[slot] = bytes;
    return true;
  }
  bool fetch_state(const std::string& slot, std::string& bytes, std::string* where, std::string* error) override {
    if (where) *where = "slot " + slot;
    if (error) error->clear();
    auto it = slots.find(slot);
    if (it == slots.end()) return false;
    bytes = it->second;
    return true;
  }
  // Called at every picture shown (for a test to look at the game there).
  std::function<void()> on_present;
  std::string save_picture(const IndexedImage& image) override {
    saved.push_back(image);
    return "SAVED";
  }
  void set_icon(const RgbaImage& i) override { icon = i; }
  void toggle_fullscreen() override { ++fullscreen_toggles; }
  void show_status(const std::string& text) override { statuses.push_back(text); }
  Nanos turn_interval() const override { return turns; }
};

inline HostEvent key(KeyName name, bool down = true, char32_t character = 0) {
  HostEvent e;
  e.kind = HostEvent::Kind::key;
  e.stroke.name = name;
  e.stroke.down = down;
  e.stroke.character = character;
  return e;
}

inline HostEvent text(const char* t) {
  HostEvent e;
  e.kind = HostEvent::Kind::text;
  e.text = t;
  return e;
}

inline HostEvent of_kind(HostEvent::Kind kind) {
  HostEvent e;
  e.kind = kind;
  return e;
}

}  // namespace qolt::testing
