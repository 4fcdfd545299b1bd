// The window host: building it, pacing machine time against real time, the error stop.
#include "host/sdl/sdl_host.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/sdl/host_clock.hpp"
#include "host/sdl/sdl_host_impl.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt {

SdlHost::SdlHost(const SdlOptions& options) : options_(options) {}

std::unique_ptr<SdlHost> SdlHost::create(const SdlOptions& options, std::string* error) {
  // South is the jump button on every pad, whatever letter it carries.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  // A pad player is not at the keyboard: the pad plays on when the window has lost the
  // keyboard focus to a notification or a launcher.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "QOLT");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("cannot open a window (") + SDL_GetError() + "); use --headless to run without a display";
    SDL_Quit();
    return nullptr;
  }
  // Without any display SDL falls back to drivers that show nothing; a window nobody can see
  // is no use unless asked for by name (as the tests do).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!asked || !*asked) &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0)) {
    if (error) *error = "cannot open a window (no display found); use --headless to run without a display";
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<SdlHost> host(new SdlHost(options));
  std::string why;
  host->window_ = Window::open(options, &why);
  if (!host->window_) {
    if (error) *error = "cannot open a window (" + why + "); use --headless to run without a display";
    return nullptr;  // the destructor shuts SDL down
  }
  host->frames_ = FrameClock(host->window_->refresh_period());
  if (options.joystick) {
    // Pads already plugged in arrive as "device added" events, like those plugged in later.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      std::fprintf(stderr, "qolt: no gamepads (%s); the keyboard stick still works\n", SDL_GetError());
    }
  }
  if (!options.mute) {
    host->audio_ = SdlAudio::open(&why);
    if (!host->audio_) std::fprintf(stderr, "qolt: no audio device (%s); playing silent\n", why.c_str());
  }
  SDL_StartTextInput();
  return host;
}

SdlHost::~SdlHost() {
  audio_.reset();
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
  window_.reset();
  SDL_Quit();
}

void SdlHost::sound(const SoundEntry& entry) {
  if (audio_) audio_->sound(entry);
}

void SdlHost::present_if_due(Pc& pc, Nanos real) {
  if (!frames_.due(real)) return;
  // A turn with nothing new to show is not used up: the next change shows at once.
  if (window_->present(pc.screen())) frames_.shown(real);
}

Nanos SdlHost::sync(Pc& pc, Nanos now) {
  input_time_ = now;
  poll_events(pc);
  update_joystick(pc, now);
  const Nanos real = real_now();
  const bool ahead = pacer_.step(now, real) > 0;
  if (audio_) audio_->set_clock_offset(pacer_.offset());
  present_if_due(pc, real);
  if (ahead) hold_back(pc, now);
  return now + sync_interval;
}

void SdlHost::hold_back(Pc& pc, Nanos now) {
  for (;;) {
    const Nanos real = real_now();
    present_if_due(pc, real);
    const Nanos lead = pacer_.lead(now, real);
    if (lead <= 0) return;
    // Wake for the next picture too: a long wait (a tune, a timed pause) keeps the window
    // showing what is drawn meanwhile.
    const Nanos until_frame = frames_.until_due(real);
    const Nanos wait = until_frame > 0 && until_frame < lead ? until_frame : lead;
    const Nanos ms = (wait + 999'999) / 1'000'000;
    wait_events(static_cast<int>(ms < 1 ? 1 : ms > 100 ? 100 : ms), pc);
    update_joystick(pc, now);
  }
}

void SdlHost::error_stop(Pc& pc, const std::string& message) {
  // The message stays on the emulated screen, where the PC printed it: on a line of its own
  // at the text cursor, in bright white so that it shows whatever colour the game had set.
  Screen& screen = pc.screen();
  try {
    if (screen.mode() != ScreenMode::graphics2) {
      screen.set_text_colour(15);
      if (screen.cursor_column() != 1) screen.print_text("", true);
      screen.print_text(message, false);
    }
  } catch (const IllegalFunctionCall&) {
  }
  window_->invalidate();
  window_->present(screen);
  const Nanos deadline = real_now() + error_wait;
  for (;;) {
    const Nanos left = deadline - real_now();
    if (left <= 0) return;
    SDL_Event e;
    const int ms = static_cast<int>(left / 1'000'000 > 500 ? 500 : left / 1'000'000 + 1);
    if (!SDL_WaitEventTimeout(&e, ms)) continue;
    switch (e.type) {
      case SDL_QUIT:
        return;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) return;
        window_->invalidate();
        window_->present(screen);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        window_->invalidate(true);
        window_->present(screen);
        break;
      case SDL_KEYDOWN:
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_F11 ||
            ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
          window_->toggle_fullscreen();
          window_->present(screen);
          break;
        }
        return;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_MOUSEBUTTONDOWN:
        return;
      default:
        break;
    }
  }
}

std::unique_ptr<Host> make_sdl_host(const SdlOptions& options, std::string* error) {
  return SdlHost::create(options, error);
}

Nanos real_time_of_day() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto since_second = now - std::chrono::system_clock::from_time_t(t);
  Nanos sub = std::chrono::duration_cast<std::chrono::nanoseconds>(since_second).count();
  if (sub < 0) sub = 0;
  if (sub >= 1'000'000'000) sub = 999'999'999;
  const Nanos seconds = (static_cast<Nanos>(local.tm_hour) * 60 + local.tm_min) * 60 + (local.tm_sec > 59 ? 59 : local.tm_sec);
  return seconds * 1'000'000'000 + sub;
}

}  // namespace qolt
