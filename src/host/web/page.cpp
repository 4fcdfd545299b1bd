// The C++ side of the page's calls; each body below runs in the browser.
#include "host/web/page.hpp"

#include "host/picture.hpp"

#include <emscripten.h>

namespace {

// Carries each page call from C++ into the browser and turns the answer into the host's own types.
// The EM_JS bodies are thin: most forward to the QoltWeb object, which must exist before the first
// call. Text going out is decoded from its C string here, while pixels and results travel as
// addresses in the program's memory that the JavaScript side reads or fills. The functions in
// qolt::page own those buffers, choose their sizes and unpack the flag bits and integer arrays
// that come back.
EM_JS(void, js_init, (int mute, int aspect, int joystick, int record), { QoltWeb.init(mute, aspect, joystick, record); });

// Returns the full UTF-8 length without the terminator, even when stringToUTF8 had to cut the text
// to fit `size`; query() relies on that to notice a short buffer. Without a `location` object the
// query is empty.
EM_JS(int, js_query, (char* out, int size), {
  const q = String((typeof location === "object" && location.search) || "");
  stringToUTF8(q, out, size);
  return lengthBytesUTF8(q);
});

// Built from the local clock's fields, not from elapsed time, so it follows the wall clock:
// 01:02:03.004 gives 3,723,004.
EM_JS(double, js_time_of_day_ms, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});

EM_JS(int, js_next_event, (char* key, int key_size, char* code, int code_size),
      { return QoltWeb.nextEvent(key, key_size, code, code_size); });

EM_JS(int, js_take_attention, (), { return QoltWeb.takeAttention() ? 1 : 0; });

EM_JS(int, js_read_gamepads, (int* out, int max), { return QoltWeb.readGamepads(out, max); });

EM_JS(void, js_output_size, (int* out), { QoltWeb.outputSize(out); });

EM_JS(void, js_present, (const std::uint8_t* rgba, int width, int height, int first, int last, int blank),
      { QoltWeb.present(rgba, width, height, first, last, blank); });

EM_JS(void, js_sound, (double start_ms, double duration_ms, double frequency),
      { QoltWeb.sound(start_ms, duration_ms, frequency); });

EM_JS(void, js_stop_sound, (), { QoltWeb.stopSound(); });

EM_JS(void, js_rest_sound, (), { QoltWeb.restSound(); });

EM_JS(void, js_wake_sound, (), { QoltWeb.wakeSound(); });

EM_JS(void, js_set_volume, (double gain), { QoltWeb.setVolume(gain); });

EM_JS(void, js_download_picture, (const std::uint8_t* indices, int width, int height, const std::uint8_t* palette, const char* name),
      { QoltWeb.downloadPicture(indices, width, height, palette, UTF8ToString(name)); });

EM_JS(void, js_local_time, (int* out), { QoltWeb.localTime(out); });

EM_JS(void, js_set_icon, (const std::uint8_t* rgba, int size), { QoltWeb.setIcon(rgba, size); });

EM_JS(void, js_set_status, (const char* text), { QoltWeb.setStatus(UTF8ToString(text)); });

EM_JS(int, js_store_state, (const char* slot, const std::uint8_t* bytes, int size),
      { return QoltWeb.storeState(UTF8ToString(slot), bytes, size); });

EM_JS(int, js_fetch_state, (const char* slot, std::uint8_t* out, int size),
      { return QoltWeb.fetchState(UTF8ToString(slot), out, size); });

}  // namespace

namespace qolt::page {

void init(bool mute, bool aspect, bool joystick, bool record) { js_init(mute, aspect, joystick, record); }

std::string query() {
  char buffer[512];
  const int length = js_query(buffer, static_cast<int>(sizeof buffer));
  // The terminator needs a byte too: a length of 511 just fits in 512, while 512 was cut and is
  // fetched again into a string of 513, whose extra byte is then dropped.
  if (length >= static_cast<int>(sizeof buffer)) {
    std::string big(static_cast<std::size_t>(length) + 1, '\0');
    js_query(big.data(), length + 1);
    big.resize(static_cast<std::size_t>(length));
    return big;
  }
  return buffer;
}

Nanos now() { return static_cast<Nanos>(emscripten_get_now() * 1e6); }

Nanos time_of_day() {
  const auto ms = static_cast<Nanos>(js_time_of_day_ms());
  return ms < 0 ? 0 : ms * 1'000'000;
}

// A negative count is clamped first, because as unsigned it would become an enormous sleep.
void sleep_ms(int ms) { emscripten_sleep(static_cast<unsigned>(ms < 0 ? 0 : ms)); }

bool next_event(PageEvent& out) {
  char key[64];
  char code[64];
  const int flags = js_next_event(key, static_cast<int>(sizeof key), code, static_cast<int>(sizeof code));
  // A negative result means no event, so `out` keeps its old contents and the two text buffers are
  // not read.
  if (flags < 0) return false;
  // Cleared first so that nothing of the caller's previous event survives. Flags of 5, for
  // instance, are 1 + 4: a key going down with shift held.
  out = PageEvent{};
  out.focus_lost = (flags & 4096) != 0;
  out.click = (flags & 8192) != 0;
  out.hidden = (flags & 16384) != 0;
  out.key.down = (flags & 1) != 0;
  out.key.repeat = (flags & 2) != 0;
  out.key.key = key;
  out.key.code = code;
  out.key.shift = (flags & 4) != 0;
  out.key.left_ctrl = (flags & 8) != 0;
  out.key.right_ctrl = (flags & 16) != 0;
  out.key.left_alt = (flags & 32) != 0;
  out.key.right_alt = (flags & 64) != 0;
  out.key.alt_graph = (flags & 128) != 0;
  return true;
}

bool take_attention() { return js_take_attention() != 0; }

int read_gamepads(PadState (&pads)[max_pads]) {
  // Four integers per pad: id, x, y and button bits. The page is given the limit in pads, not in
  // integers, so both sides must agree on this stride.
  int raw[max_pads * 4];
  const int n = js_read_gamepads(raw, max_pads);
  for (int i = 0; i < n; ++i) {
    const int* r = raw + 4 * i;
    pads[i].id = r[0];
    PadControls& p = pads[i].controls;
    p = PadControls{};
    p.left_x = r[1];
    p.left_y = r[2];
    const int b = r[3];
    p.south = (b & 1) != 0;
    p.west = (b & 2) != 0;
    p.right_shoulder = (b & 4) != 0;
    p.dpad_up = (b & 8) != 0;
    p.dpad_down = (b & 16) != 0;
    p.dpad_left = (b & 32) != 0;
    p.dpad_right = (b & 64) != 0;
    p.start = (b & 256) != 0;
    p.back = (b & 512) != 0;
    p.guide = (b & 1024) != 0;
    // Bit 128 belongs here, between dpad_right (64) and start (256); the assignments do not follow
    // bit order.
    p.left_shoulder = (b & 128) != 0;
  }
  return n;
}

OutputSize output_size() {
  int out[3] = {0, 0, 0};
  js_output_size(out);
  return OutputSize{out[0], out[1], out[2]};
}

void present(const std::uint8_t* rgba, int width, int height, int first, int last, bool blank) {
  js_present(rgba, width, height, first, last, blank);
}

void sound(double start_ms, double duration_ms, double frequency) { js_sound(start_ms, duration_ms, frequency); }

void stop_sound() { js_stop_sound(); }

void rest_sound() { js_rest_sound(); }

void wake_sound() { js_wake_sound(); }

void set_volume(double gain) { js_set_volume(gain); }

void download_picture(const IndexedImage& image, const std::string& name) {
  // 256 colours of three bytes each, widened from the 6-bit levels of the emulated palette.
  std::uint8_t palette[768];
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb6& c = image.palette[i];
    palette[3 * i] = level_8bit(c.r);
    palette[3 * i + 1] = level_8bit(c.g);
    palette[3 * i + 2] = level_8bit(c.b);
  }
  js_download_picture(image.pixels.data(), image.width, image.height, palette, name.c_str());
}

std::tm local_time() {
  int f[6] = {};
  js_local_time(f);
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. Weekday,
  // day of the year and the daylight saving flag stay 0.
  t.tm_year = f[0] - 1900;
  t.tm_mon = f[1] - 1;
  t.tm_mday = f[2];
  t.tm_hour = f[3];
  t.tm_min = f[4];
  t.tm_sec = f[5];
  return t;
}

void set_icon(const std::uint8_t* rgba, int size) { js_set_icon(rgba, size); }

void set_status(const std::string& text) { js_set_status(text.c_str()); }

bool store_state(const std::string& slot, const std::string& bytes) {
  // The size goes along because a state may contain zero bytes; only the slot name is passed as a
  // C string.
  return js_store_state(slot.c_str(), reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size())) == 1;
}

int fetch_state(const std::string& slot, std::string& bytes) {
  // Asked once for the size, then for the bytes.
  const int size = js_fetch_state(slot.c_str(), nullptr, 0);
  // Negative codes go straight to the caller and leave `bytes` untouched.
  if (size < 0) return size;
  // The string must have its full size before the second call, which writes directly into its
  // storage.
  bytes.assign(static_cast<std::size_t>(size), '\0');
  return js_fetch_state(slot.c_str(), reinterpret_cast<std::uint8_t*>(bytes.data()), size);
}

}  // namespace qolt::page
