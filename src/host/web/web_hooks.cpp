// The hooks themselves: plain C functions the page calls directly (see Module.qoltState and the
// others in web_glue.js). Each returns a pointer to memory that stays valid until its next call.
#include "host/web/web_hooks.hpp"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "game/state_json.hpp"
#include "host/recording.hpp"
#include "host/realtime_host.hpp"

namespace qolt {

namespace {

struct Hooked {
  const Game* game = nullptr;
  RealtimeHost* host = nullptr;
  const TextRecorder* recording = nullptr;
  std::string text;
  std::string recording_text;
  IndexedImage screen;
  std::vector<std::uint8_t> palette;
};

Hooked& hooked() {
  static Hooked h;
  return h;
}

const char* mode_name(ScreenMode m) {
  switch (m) {
    case ScreenMode::text: return "text";
    case ScreenMode::graphics256: return "graphics256";
    case ScreenMode::graphics2: return "graphics2";
  }
  return "unknown";
}

}  // namespace

void set_hooked_game(const Game* game, RealtimeHost* host) {
  hooked().game = game;
  hooked().host = host;
}

void set_hooked_recording(const TextRecorder* recording) { hooked().recording = recording; }

}  // namespace qolt

extern "C" {

// The game state as JSON (every field, n, t, mode and in text mode the text), "" when no game runs.
EMSCRIPTEN_KEEPALIVE const char* qolt_state_json() {
  qolt::Hooked& h = qolt::hooked();
  h.text = h.game ? qolt::state_json(*h.game, true) : std::string{};
  return h.text.c_str();
}

// The session's recording so far, a script for the headless runner ("" without ?record),
// ended at the machine time the page shows now: played again, it stops where the page stands.
// Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* qolt_recording() {
  qolt::Hooked& h = qolt::hooked();
  if (!h.recording) return "";
  h.recording_text = h.game ? h.recording->ended_at(h.game->pc.time().now()) : h.recording->text();
  return h.recording_text.c_str();
}

// The save state the recording starts from (after a load): its bytes and their count (0: none).
EMSCRIPTEN_KEEPALIVE const char* qolt_recording_state() {
  const qolt::TextRecorder* r = qolt::hooked().recording;
  return r ? r->state().data() : "";
}
EMSCRIPTEN_KEEPALIVE const char* qolt_recording_state_name() { return qolt::TextRecorder::state_name; }
EMSCRIPTEN_KEEPALIVE int qolt_recording_state_size() {
  const qolt::TextRecorder* r = qolt::hooked().recording;
  return r ? static_cast<int>(r->state().size()) : 0;
}

// Takes a picture of the emulated screen now: its palette indices, width x height bytes.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* qolt_screen_snapshot() {
  qolt::Hooked& h = qolt::hooked();
  if (!h.game) return nullptr;
  h.screen = h.game->pc.screen().snapshot();
  h.palette.clear();
  for (const qolt::Rgb6& c : h.screen.palette) {
    h.palette.push_back(c.r);
    h.palette.push_back(c.g);
    h.palette.push_back(c.b);
  }
  return h.screen.pixels.data();
}

// The size and mode of the last picture taken: {"width":320,"height":200,"mode":"graphics256"}.
EMSCRIPTEN_KEEPALIVE const char* qolt_screen_info() {
  qolt::Hooked& h = qolt::hooked();
  const qolt::ScreenMode mode = h.game ? h.game->pc.screen().mode() : qolt::ScreenMode::text;
  h.text = "{\"width\":" + std::to_string(h.screen.width) + ",\"height\":" + std::to_string(h.screen.height) +
           ",\"mode\":\"" + qolt::mode_name(mode) + "\"}";
  return h.text.c_str();
}

// The palette of the last picture taken: 256 times r, g, b (0..63).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* qolt_screen_palette() { return qolt::hooked().palette.data(); }

// The joystick as the host hands it over: {"enabled":true,"x":75,"y":75,"a":false,"b":false}.
EMSCRIPTEN_KEEPALIVE const char* qolt_stick_json() {
  qolt::Hooked& h = qolt::hooked();
  if (!h.host) {
    h.text.clear();
    return h.text.c_str();
  }
  const qolt::StickState& s = h.host->stick();
  const bool on = h.host->joystick_enabled();
  h.text = std::string("{\"enabled\":") + (on ? "true" : "false") + ",\"attached\":" +
           (h.game && h.game->pc.joystick().attached() ? "true" : "false") + ",\"x\":" + std::to_string(s.x()) +
           ",\"y\":" + std::to_string(s.y()) + ",\"a\":" + (s.button(0) ? "true" : "false") +
           ",\"b\":" + (s.button(1) ? "true" : "false") + "}";
  return h.text.c_str();
}

// What the host shows over the picture and its sound level:
// {"banner":"PAUSED","note":"","volume":70,"muted":false}.
EMSCRIPTEN_KEEPALIVE const char* qolt_host_json() {
  qolt::Hooked& h = qolt::hooked();
  if (!h.host) {
    h.text.clear();
    return h.text.c_str();
  }
  const auto quoted = [](const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  };
  h.text = "{\"banner\":" + quoted(h.host->overlay().banner()) + ",\"note\":" + quoted(h.host->overlay().note()) +
           ",\"volume\":" + std::to_string(h.host->volume()) + ",\"muted\":" + (h.host->muted() ? "true" : "false") +
           "}";
  return h.text.c_str();
}

}  // extern "C"
