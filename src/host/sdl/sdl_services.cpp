#include "host/sdl/sdl_services.hpp"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "host/capture_files.hpp"
#include "host/script_words.hpp"
#include "host/state_file.hpp"
#include "host/headless/output_file.hpp"
#include "host/headless/png_writer.hpp"
#include "host/sdl/host_clock.hpp"
#include "host/sdl/sdl_keys.hpp"

namespace qolt {

std::unique_ptr<SdlServices> SdlServices::open(const SdlOptions& options, std::string* error) {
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
  std::unique_ptr<SdlServices> s(new SdlServices());
  s->capture_dir_ = options.capture_dir.empty() ? default_capture_dir() : options.capture_dir;
  std::string why;
  s->window_ = Window::open(options, &why);
  if (!s->window_) {
    if (error) *error = "cannot open a window (" + why + "); use --headless to run without a display";
    return nullptr;  // the destructor shuts SDL down
  }
  s->x11_ = X11Wait::open(s->window_->sdl_window());
  s->x11_gone_ = X11WindowGone::open(s->window_->sdl_window());
  // Gamepads and the audio device are started after the first picture is shown: looking for
  // them can take a tenth of a second (an audio system that is not there), and nothing of
  // either is needed before the game has drawn its first picture.
  s->want_pads_ = options.joystick;
  s->want_audio_ = !options.mute;
  SDL_StartTextInput();
  return s;
}

SdlServices::~SdlServices() {
  audio_.reset();
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
  window_.reset();
  // The window's destruction may be answered with an error about a window gone already.
  if (x11_gone_) x11_gone_->settle();
  x11_gone_.reset();
  SDL_Quit();
}

Nanos SdlServices::now() { return real_now(); }

void SdlServices::wait(Nanos duration) {
  if (x11_ && pads_.empty()) {
    const bool stirred = x11_->wait(duration);
    const Nanos t = now();
    if (stirred) last_stir_ = t;
    // A quiet sleep leaves SDL's queue as it was, and the next round need not pump. SDL is
    // still pumped for a moment after X had something (an input method answers a key over
    // its own connection) and now and then regardless (a gamepad plugged in, a signal to quit).
    pumped_ = !stirred && t - last_stir_ > stir_follow_up && t - last_sdl_pump_ < quiet_pump_interval;
    return;
  }
  const Nanos ms = (duration + 999'999) / 1'000'000;
  SDL_Event e;
  const bool woken = SDL_WaitEventTimeout(&e, static_cast<int>(ms < 1 ? 1 : ms > 100 ? 100 : ms)) != 0;
  pumped_ = true;  // SDL has just filled its queue: what else came waits there
  last_sdl_pump_ = now();
  HostEvent h;
  if (woken && translate(e, h)) waiting_.push_back(std::move(h));
}

bool SdlServices::next_event(HostEvent& out) {
  // Destroyed from outside: a close, told once.
  if (x11_gone_ && x11_gone_->gone() && !told_gone_) {
    told_gone_ = true;
    out = HostEvent{};
    out.kind = HostEvent::Kind::closed;
    return true;
  }
  if (!waiting_.empty()) {
    out = std::move(waiting_.front());
    waiting_.pop_front();
    return true;
  }
  // One pump of the window system per round, then SDL's queue is emptied without pumping
  // again for every event.
  if (!pumped_) {
    SDL_PumpEvents();
    last_sdl_pump_ = now();
  }
  pumped_ = true;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    if (translate(e, out)) return true;
  }
  pumped_ = false;  // the next round pumps again
  return false;
}

bool SdlServices::present(const Picture& picture, RowBand changed, bool whole) {
  const bool shown = window_->present(picture, changed, whole);
  // The devices are started once the game's first picture (not the black of start-up) is up.
  if (shown && (want_pads_ || want_audio_) && !picture.all_black()) start_devices();
  return shown;
}

void SdlServices::start_devices() {
  if (want_pads_) {
    want_pads_ = false;
    // Pads already plugged in arrive as "device added" events, like those plugged in later.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      std::fprintf(stderr, "qolt: no gamepads (%s); the keyboard stick still works\n", SDL_GetError());
    }
  }
  if (want_audio_) {
    want_audio_ = false;
    std::string why;
    audio_ = SdlAudio::open(&why);
    if (!audio_) std::fprintf(stderr, "qolt: no audio device (%s); playing silent\n", why.c_str());
    if (audio_) audio_->set_gain(gain_);
    if (audio_ && sound_resting_) audio_->rest();  // opened in a silence
  }
}

void SdlServices::sound(const SoundEntry& entry) {
  start_devices();
  if (audio_) audio_->sound(entry);
}

void SdlServices::stop_sound() {
  if (audio_) audio_->clear();
}

void SdlServices::rest_sound() {
  sound_resting_ = true;
  if (audio_) audio_->rest();
}

void SdlServices::wake_sound() {
  sound_resting_ = false;
  start_devices();
  if (audio_) audio_->wake();
}

void SdlServices::set_volume(double gain) {
  gain_ = gain;
  if (audio_) audio_->set_gain(gain);
}

std::string SdlServices::save_picture(const IndexedImage& image) {
  if (capture_dir_.empty()) return "NO FOLDER FOR PICTURES (--capture-dir)";
  std::error_code ec;
  std::filesystem::create_directories(capture_dir_, ec);
  if (ec) {
    std::fprintf(stderr, "qolt: cannot create %s: %s\n", capture_dir_.c_str(), ec.message().c_str());
    return "CANNOT SAVE THE PICTURE";
  }
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  std::string png, path, error;
  const bool saved =
      encode_indexed_png(image, png) &&
      save_under_free_name(capture_dir_, capture_file_name(local),
                           [&png](const std::string& p, bool& taken, std::string& why) {
                             return write_new_file_or_remove(p, png, &taken, &why);
                           },
                           path, error);
  if (!saved) {
    std::fprintf(stderr, "qolt: %s\n", error.empty() ? "out of memory making the picture" : error.c_str());
    return "CANNOT SAVE THE PICTURE";
  }
  std::printf("qolt: saved the picture %s\n", path.c_str());
  std::fflush(stdout);
  return "SAVED " + std::filesystem::path(path).filename().string();
}

namespace {
// The file of a save-state slot in the folder for save states.
std::string slot_file(const std::string& dir, const std::string& slot) { return dir + "/" + slot + ".qsave"; }
}  // namespace

bool SdlServices::store_state(const std::string& slot, const std::string& bytes, std::string* where, std::string* error) {
  const std::string dir = default_state_dir();
  if (dir.empty()) {
    if (error) *error = "cannot save: there is no home folder for save states (set HOME or XDG_DATA_HOME)";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (error) *error = "cannot save in " + dir + ": " + ec.message();
    return false;
  }
  const std::string path = slot_file(dir, slot);
  if (where) *where = path;
  if (!write_file_replacing(path, bytes, error)) return false;
  std::printf("qolt: saved the state %s\n", path.c_str());
  std::fflush(stdout);
  return true;
}

bool SdlServices::fetch_state(const std::string& slot, std::string& bytes, std::string* where, std::string* error) {
  const std::string dir = default_state_dir();
  const std::string path = slot_file(dir, slot);
  if (where) *where = path;
  if (error) error->clear();
  if (dir.empty()) return false;
  // Nothing there yet is no error; anything else that stops the look (a link loop, a file
  // where the folder should be, no permission) is told as it is.
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    if (error) *error = "cannot read the save state " + printable_name(path) + ": " + ec.message();
    return false;
  }
  if (!std::filesystem::exists(st)) return false;
  return read_whole_file(path, max_state_file_bytes, bytes, error);
}

void SdlServices::set_icon(const RgbaImage& icon) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                                            icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window_->sdl_window(), surface);
  SDL_FreeSurface(surface);
}

bool SdlServices::translate(const SDL_Event& e, HostEvent& out) {
  out = HostEvent{};
  switch (e.type) {
    case SDL_QUIT:
      out.kind = HostEvent::Kind::closed;
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          out.kind = HostEvent::Kind::closed;
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.kind = HostEvent::Kind::focus_lost;
          out.pause = true;
          return true;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          window_->update_refresh();
          out.kind = HostEvent::Kind::display;
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_TAKE_FOCUS:
          return false;
        default:
          out.kind = HostEvent::Kind::redraw;  // resized, uncovered, restored: draw it again
          return true;
      }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      window_->textures_lost();
      out.kind = HostEvent::Kind::redraw;
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out.kind = HostEvent::Kind::key;
      out.stroke = stroke_for_sdl_key(e.key);
      return true;
    case SDL_TEXTINPUT:
      out.kind = HostEvent::Kind::text;
      out.text = e.text.text;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_FINGERDOWN:
      out.kind = HostEvent::Kind::click;
      return true;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      return translate_gamepad(e, out);
    default:
      return false;
  }
}

bool SdlServices::translate_gamepad(const SDL_Event& e, HostEvent& out) {
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
    if (!c) return false;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (pads_.count(id)) {
      SDL_GameControllerClose(c);  // already open: the open above only added a reference
      return false;
    }
    pads_[id].controller = c;
    out.kind = HostEvent::Kind::pad;
    out.pad_id = id;
    return true;
  }
  if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    auto it = pads_.find(e.cdevice.which);
    if (it == pads_.end()) return false;
    SDL_GameControllerClose(it->second.controller);
    pads_.erase(it);
    out.kind = HostEvent::Kind::pad_gone;
    out.pad_id = e.cdevice.which;
    return true;
  }
  const SDL_JoystickID id = e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which;
  auto it = pads_.find(id);
  if (it == pads_.end()) return false;
  PadControls& c = it->second.controls;
  out.pad_before = c;
  if (e.type == SDL_CONTROLLERAXISMOTION) {
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) c.left_x = e.caxis.value;
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) c.left_y = e.caxis.value;
  } else {
    const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
    switch (e.cbutton.button) {
      case SDL_CONTROLLER_BUTTON_A: c.south = down; break;
      case SDL_CONTROLLER_BUTTON_X: c.west = down; break;
      case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: c.right_shoulder = down; break;
      case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: c.left_shoulder = down; break;
      case SDL_CONTROLLER_BUTTON_DPAD_LEFT: c.dpad_left = down; break;
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: c.dpad_right = down; break;
      case SDL_CONTROLLER_BUTTON_DPAD_UP: c.dpad_up = down; break;
      case SDL_CONTROLLER_BUTTON_DPAD_DOWN: c.dpad_down = down; break;
      case SDL_CONTROLLER_BUTTON_START: c.start = down; break;
      case SDL_CONTROLLER_BUTTON_BACK: c.back = down; break;
      case SDL_CONTROLLER_BUTTON_GUIDE: c.guide = down; break;
      default: break;
    }
  }
  out.kind = HostEvent::Kind::pad;
  out.pad_id = id;
  out.pad = c;
  return true;
}

}  // namespace qolt
