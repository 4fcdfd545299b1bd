#pragma once
// What the real-time host needs of the machine it runs on, and nothing more: the time, a
// sleep, the next input event in a host-neutral form, showing rows of the picture, the
// speaker's entries. The window (SDL) and the page (the browser) each implement it thinly;
// everything that keeps machine time in step with real time is the real-time host's.
#include <string>

#include "host/icon.hpp"
#include "host/pc_keyboard.hpp"
#include "host/picture.hpp"
#include "host/stick.hpp"
#include "platform/host.hpp"

namespace qolt {

struct HostEvent {
  enum class Kind {
    key,         // a key went down, repeated or went up: `stroke`
    text,        // text was typed (the window's text events): `text`
    focus_lost,  // the keyboard was taken away: keys let go meanwhile send no release (`pause`:
                 // and nobody is looking: the window lost its focus, the page's tab was hidden)
    pad,         // a gamepad is plugged in or its controls changed: `pad_id`, `pad`
    pad_gone,    // a gamepad was unplugged: `pad_id`
    click,       // a mouse button or a touch
    redraw,      // the picture must be drawn again whole (uncovered, resized, textures lost)
    display,     // the display changed: its refresh rate may be another (and redraw)
    closed,      // the player closed the window
  };
  Kind kind = Kind::redraw;
  KeyStroke stroke;
  std::string text;
  int pad_id = 0;
  PadControls pad;
  PadControls pad_before;    // pad: its controls before this change
  bool pause = false;        // focus_lost: the game pauses
};

class HostServices {
 public:
  virtual ~HostServices() = default;

  // The monotonic clock, in nanoseconds.
  virtual Nanos now() = 0;
  // Sleeps up to `duration`, waking early when an event arrives; 0 only gives the system its
  // turn (the page paints and takes input only then).
  virtual void wait(Nanos duration) = 0;
  // The oldest event not yet taken; false when none waits.
  virtual bool next_event(HostEvent& event) = 0;

  // Shows the picture. `changed`: its rows that changed since the last picture shown;
  // `whole`: draw everything again. Returns false when nothing could be shown (the window is
  // minimised): the next picture is then drawn whole.
  virtual bool present(const Picture& picture, RowBand changed, bool whole) = 0;
  // One refresh of the display the picture is on.
  virtual Nanos frame_period() = 0;
  // How the pixels of the pictures it is given lie in memory.
  virtual PixelOrder pixel_order() const = 0;

  // The speaker sounds this entry; its start is on now()'s clock.
  virtual void sound(const SoundEntry& entry) = 0;
  // Everything the speaker was given and has not sounded yet is dropped (the game is paused).
  virtual void stop_sound() = 0;
  // The speaker's loudness: 1 is the comfortable level a tune of the game is made for, 0 silent.
  virtual void set_volume(double gain) = 0;
  // The speaker has had nothing to sound for a while: the audio device (the page's audio
  // context) may stop until it is woken, which is always before the next entry is handed over.
  virtual void rest_sound() = 0;
  virtual void wake_sound() = 0;

  // Keeps a picture of the emulated screen where the player finds it (the window: a PNG file in
  // the capture folder; the page: a download). Returns what to tell the player.
  virtual std::string save_picture(const IndexedImage& image) = 0;
  // The window's icon, the page's favicon.
  virtual void set_icon(const RgbaImage& icon) = 0;

  // Save states, kept by slot name ("quick") where the platform keeps a player's data (the
  // window: a file in the data folder; the page: the browser's storage). `where` says where.
  // False with a message that names it; fetch_state: false with no message when the slot holds
  // nothing yet.
  virtual bool store_state(const std::string& slot, const std::string& bytes, std::string* where, std::string* error) = 0;
  virtual bool fetch_state(const std::string& slot, std::string& bytes, std::string* where, std::string* error) = 0;

  virtual void toggle_fullscreen() = 0;
  // A line for the player beside the picture ("" hides it), where the host has one.
  virtual void show_status(const std::string& text) = 0;
  // Whether what goes to stderr reaches the player (a terminal beside the window); the page
  // has none, and tells a failure on its status line instead.
  virtual bool has_terminal() const { return true; }
  // The longest the system may go without a turn while the machine runs behind real time
  // (0: it needs none; the page freezes without one).
  virtual Nanos turn_interval() const { return 0; }
};

}  // namespace qolt
