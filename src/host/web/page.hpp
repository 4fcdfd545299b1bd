#pragma once
// The page the game runs on, as the browser host's C++ sees it: its clock, the canvas, the
// keyboard and gamepad queues, the speaker and the status line. The other side of each call is
// in web_glue.js.
#include <cstdint>
#include <ctime>
#include <string>

#include "host/stick.hpp"
#include "host/web/dom_keys.hpp"
#include "platform/screen.hpp"
#include "platform/costs.hpp"

namespace qolt::page {

// Sets up the canvas, the keyboard and pointer listeners and (unless muted) the speaker, which
// starts with the first key or click; with `record`, the button that downloads the recording.
void init(bool mute, bool aspect, bool joystick, bool record);

// The query part of the page's address ("?speed=2").
std::string query();
// The page's monotonic clock (performance.now()), in nanoseconds.
Nanos now();
// The local time of day now, 0 .. one day.
Nanos time_of_day();

// Hands control back to the browser for about `ms` milliseconds (0: just one turn): it paints,
// delivers keys and plays sound meanwhile.
void sleep_ms(int ms);

// One input event of the page's own, as it saw it.
struct PageEvent {
  bool focus_lost = false;  // the page lost the keyboard: every key reads as let go
  bool hidden = false;      // ... because its tab was hidden
  bool click = false;       // a click or a touch on the page
  DomKey key;               // else: a key going down, repeating or going up
};
// The oldest waiting event; false when none is waiting.
bool next_event(PageEvent& out);
// Whether a key or a click arrived since the last call.
bool take_attention();

// A gamepad as the browser reports it (standard layout).
struct PadState {
  int id = 0;
  PadControls controls;
};
constexpr int max_pads = 8;
// The gamepads connected now, into `pads`; returns how many.
int read_gamepads(PadState (&pads)[max_pads]);

// The size of the picture on the page, in device pixels (a whole multiple of the frame), and
// a count that grows whenever that size changed (the picture must then be handed over whole).
struct OutputSize {
  int width = 0, height = 0;
  int layouts = 0;
};
OutputSize output_size();

// Shows rows `first`..`last`-1 of the `width` x `height` RGBA pixels at `rgba` on the canvas,
// which the page stretches to the output size; `blank` when the picture is all black.
void present(const std::uint8_t* rgba, int width, int height, int first, int last, bool blank);

// The speaker sounds a square wave of `frequency` Hz (0: silence) from `start_ms` for
// `duration_ms`, on the page's clock in milliseconds.
void sound(double start_ms, double duration_ms, double frequency);

// Drops every entry the speaker has not sounded yet.
void stop_sound();
// Suspends the audio context after a silence, and resumes it before the next entry.
void rest_sound();
void wake_sound();
// The speaker's loudness: 1 the comfortable level, 0 silent.
void set_volume(double gain);

// Offers the screen's picture as an indexed PNG download named `name`.
void download_picture(const IndexedImage& image, const std::string& name);
// The local date and time now.
std::tm local_time();
// The page's icon: `size` x `size` RGBA pixels.
void set_icon(const std::uint8_t* rgba, int size);

// The line beside the canvas ("" hides it).
void set_status(const std::string& text);

// Save states in the browser's storage for this page, by slot: false when the browser refused
// (storage full or turned off).
bool store_state(const std::string& slot, const std::string& bytes);
// The slot's bytes; returns their count, -1 when the slot is empty, -2 when they cannot be read.
int fetch_state(const std::string& slot, std::string& bytes);

}  // namespace qolt::page
