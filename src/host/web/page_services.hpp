#pragma once
// What the real-time host needs, from the page: its clock, handing control back to the
// browser, the keyboard, clicks and gamepads, the canvas and Web Audio. Only translation lives
// here; the host's logic is shared with the window (src/host/realtime_host.cpp).
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "host/host_services.hpp"
#include "host/pacing.hpp"
#include "host/scaler.hpp"
#include "host/web/page.hpp"

namespace qolt {

class PageServices final : public HostServices {
 public:
  // The page gets a turn at least this often, even while the machine runs behind real time
  // (a slow computer): without it the tab would freeze and no key would arrive.
  static constexpr Nanos page_turn_interval = 25'000'000;
  // Gamepads are asked for their state at most this often (the browser has no events for
  // their buttons and sticks).
  static constexpr Nanos pad_interval = 4'000'000;

  explicit PageServices(bool joystick) : joystick_(joystick) {}

  Nanos now() override { return page::now(); }
  void wait(Nanos duration) override;
  bool next_event(HostEvent& event) override;
  bool present(const Picture& picture, RowBand changed, bool whole) override;
  // The page draws the latest picture at each refresh of the display, which it does not tell.
  Nanos frame_period() override { return usual_refresh_period; }
  PixelOrder pixel_order() const override { return PixelOrder::rgba_bytes; }
  void sound(const SoundEntry& entry) override;
  void stop_sound() override { page::stop_sound(); }
  void rest_sound() override { page::rest_sound(); }
  void wake_sound() override { page::wake_sound(); }
  void set_volume(double gain) override { page::set_volume(gain); }
  std::string save_picture(const IndexedImage& image) override;
  bool store_state(const std::string& slot, const std::string& bytes, std::string* where, std::string* error) override;
  bool fetch_state(const std::string& slot, std::string& bytes, std::string* where, std::string* error) override;
  void set_icon(const RgbaImage& icon) override { page::set_icon(icon.rgba.data(), icon.width); }
  // The page toggles full screen itself, inside the key's own handler: browsers allow it
  // only there.
  void toggle_fullscreen() override {}
  void show_status(const std::string& text) override { page::set_status(text); }
  bool has_terminal() const override { return false; }
  Nanos turn_interval() const override { return page_turn_interval; }

 private:
  // The gamepads' changes since they were last read, as events.
  void read_pads();

  bool joystick_;
  std::deque<HostEvent> waiting_;
  Nanos last_pad_read_ = -pad_interval;
  std::vector<std::pair<int, PadControls>> pads_;
  int layouts_ = -1;                   // the page's layout the last picture was made for
  int told_layouts_ = -1;              // ... the last one a redraw was asked for
  std::vector<std::uint32_t> scaled_;  // the picture at the size on the page, where it is no whole multiple
  PictureScaler scaler_;
  bool saw_picture_ = false;           // a picture that is not all black was handed over
};

}  // namespace qolt
