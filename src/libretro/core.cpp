#include "libretro/core.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "host/capture_files.hpp"
#include "host/fnv1a.hpp"
#include "host/state_file.hpp"
#include "libretro/core_state.hpp"
#include "libretro/stereo.hpp"
#include "platform/errors.hpp"

namespace qolt {

namespace {

// The keyframes a save state starts from: only the latest is needed, a small ring does.
SessionOptions core_session_options() {
  SessionOptions o;
  o.keyframes = true;
  o.keyframe_memory = std::size_t{1} << 20;
  return o;
}

// Keys typed in one frame beyond these are dropped (the PC's key buffer holds fewer).
constexpr std::size_t max_typed_per_frame = 32;
// How many of the states handed out are remembered for the recording (a frontend's rewind
// buffer keeps minutes of them).
constexpr std::size_t own_states_kept = 1u << 16;

// "qolt-2026-12-21-141503.txt" in `dir`, or "-2", "-3"... before ".txt" when that is there.
std::string free_recording_path(const std::string& dir) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string stem = capture_file_name(local);
  stem.resize(stem.size() - 4);  // ".png"
  std::filesystem::path base(dir);
  std::error_code ec;
  for (int n = 1;; ++n) {
    const std::filesystem::path p = base / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".txt");
    if (!std::filesystem::exists(p, ec)) return p.string();
  }
}

}  // namespace

Nanos next_frame_end(Nanos t) {
  std::int64_t n = t * 3 / (MachineTime::second / 20);
  while (frame_end(n) <= t) ++n;
  return frame_end(n);
}

void Frontend::say(retro_log_level level, const std::string& text) const {
  if (log) log(level, "[qolt] %s\n", text.c_str());
}

// The speaker's sound as stereo frames for the frontend: the same square waves as the WAV file.
class QoltCore::FrameSound final : public SampleStream {
 public:
  explicit FrameSound(Nanos start) : SampleStream(core_sample_rate) { start_at(start); }
  std::vector<std::int16_t> frames;  // left, right, left, right...

 private:
  void take(const std::int16_t* samples, std::size_t count) override {
    const std::size_t at = frames.size();
    frames.resize(at + 2 * count);
    mono_to_stereo(samples, count, frames.data() + at);
  }
};

QoltCore::QoltCore(const Frontend& frontend, PcConfig config)
    : frontend_(frontend), session_(std::make_unique<Session>(config, core_session_options())) {
  init();
}

QoltCore::QoltCore(const Frontend& frontend, const SavedMoment& start)
    : frontend_(frontend), session_(std::make_unique<Session>(start, core_session_options())), fresh_(false) {
  init();
}

void QoltCore::init() {
  picture_ = std::make_unique<Picture>(PixelOrder::xrgb);
  sound_ = std::make_unique<FrameSound>(session_->now());
  events_.reserve(16);
}

QoltCore::~QoltCore() { end_recording(); }

RetroPad QoltCore::read_pad() const {
  RetroPad pad;
  if (!frontend_.input_state) return pad;
  auto button = [this](unsigned id) { return frontend_.input_state(0, RETRO_DEVICE_JOYPAD, 0, id) != 0; };
  PadControls& c = pad.controls;
  c.left_x = frontend_.input_state(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
  c.left_y = frontend_.input_state(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y);
  c.dpad_left = button(RETRO_DEVICE_ID_JOYPAD_LEFT);
  c.dpad_right = button(RETRO_DEVICE_ID_JOYPAD_RIGHT);
  c.dpad_up = button(RETRO_DEVICE_ID_JOYPAD_UP);
  c.dpad_down = button(RETRO_DEVICE_ID_JOYPAD_DOWN);
  c.south = button(RETRO_DEVICE_ID_JOYPAD_B);
  c.west = button(RETRO_DEVICE_ID_JOYPAD_Y);
  pad.start = button(RETRO_DEVICE_ID_JOYPAD_START);
  pad.select = button(RETRO_DEVICE_ID_JOYPAD_SELECT);
  return pad;
}

void QoltCore::deliver(InputEvent event) {
  event.at = session_->now();
  if (recorder_) recorder_->record(event);
  session_->deliver(std::move(event));
}

void QoltCore::run() {
  if (frontend_.input_poll) frontend_.input_poll();
  if (stopped_) {
    typed_.clear();
    present();
    return;
  }
  fresh_ = false;
  events_.clear();
  pad_.frame(read_pad(), session_->now(), events_);
  for (InputEvent& ev : events_) deliver(std::move(ev));
  for (std::string& key : typed_) deliver(InputEvent::key_press(std::move(key)));
  typed_.clear();
  const Advance why = session_->advance_to(next_frame_end(session_->now()));
  play_sound();
  if (why == Advance::ended || why == Advance::error_stop) game_stopped(why);
  present();
}

void QoltCore::key(bool down, unsigned keycode, std::uint32_t character, std::uint16_t modifiers) {
  for (std::string& k : keyboard_.event(down, keycode, character, modifiers)) {
    if (typed_.size() < max_typed_per_frame) typed_.push_back(std::move(k));
  }
}

void QoltCore::play_sound() {
  for (const SoundEntry& e : session_->take_sound()) sound_->add(e);
  sound_->reach(session_->now());
  sound_->flush();
  std::vector<std::int16_t>& f = sound_->frames;
  std::size_t done = 0;
  while (frontend_.audio_batch && done < f.size()) {
    const std::size_t taken = frontend_.audio_batch(f.data() + done, (f.size() - done) / 2);
    if (taken == 0) break;
    done += 2 * taken;
  }
  f.clear();
}

void QoltCore::present() {
  if (!frontend_.video) return;
  Screen& screen = session_->pc().screen();
  picture_->update(screen);
  // The frame is always handed over, never duped with a null one: RetroArch 1.14 takes a
  // screenshot of a duped frame with the dupe's pitch of 0, every row its first. The frontend
  // may keep the pointer to show the frame again (a screenshot, a redraw), also after a load:
  // the picture's pixels never move.
  const unsigned w = static_cast<unsigned>(picture_->width()), h = static_cast<unsigned>(picture_->height());
  frontend_.video(picture_->pixels(), w, h, static_cast<std::size_t>(w) * sizeof(std::uint32_t));
}

void QoltCore::game_stopped(Advance why) {
  stopped_ = true;
  if (why == Advance::ended) {
    // The quit screen took its key: the program is over, as the window closes.
    if (recorder_) recorder_->end_session(session_->now());
    if (frontend_.environment) frontend_.environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
    return;
  }
  // The error stop: the message stays on the emulated screen, where the PC printed it, on a line
  // of its own in bright white, until the player resets or quits.
  if (recorder_) recorder_->end_session(session_->now());
  frontend_.say(RETRO_LOG_ERROR, "the game stopped: " + session_->error_message());
  Screen& screen = session_->pc().screen();
  try {
    if (screen.mode() != ScreenMode::graphics2) {
      screen.set_text_colour(15);
      if (screen.cursor_column() != 1) screen.print_text("", true);
      screen.print_text(session_->error_message(), false);
    }
  } catch (const IllegalFunctionCall&) {
  }
}

bool QoltCore::serialize(void* data, std::size_t size) {
  if (size < core_state_size) return false;
  const std::string file = encode_state(session_->save());
  if (!write_core_state(file, pad_.encode(), data, size)) {
    frontend_.say(RETRO_LOG_ERROR, "this moment's state (" + std::to_string(file.size()) + " bytes) does not fit in " +
                                       std::to_string(core_state_size));
    return false;
  }
  if (recorder_) {
    const std::uint64_t hash = fnv1a(fnv_offset, file.data(), file.size());
    if (own_states_.emplace(hash, session_->now()).second) own_order_.push_back(hash);
    while (own_order_.size() > own_states_kept) {
      own_states_.erase(own_order_.front());
      own_order_.pop_front();
    }
  }
  return true;
}

bool QoltCore::unserialize(const void* data, std::size_t size) {
  const std::string_view bytes(static_cast<const char*>(data), size);
  SavedMoment moment;
  std::string own, error;
  if (!read_core_state(bytes, moment, own, &error)) {
    frontend_.say(RETRO_LOG_ERROR, "cannot load the state: " + error);
    return false;
  }
  PadInput pad;
  if (!own.empty() && !pad.decode(own)) {
    frontend_.say(RETRO_LOG_ERROR, "cannot load the state: the pad's part of it is not one this core wrote");
    return false;
  }
  session_->load(moment);
  pad_ = pad;
  fresh_ = false;
  stopped_ = false;
  picture_->forget();
  sound_ = std::make_unique<FrameSound>(session_->now());
  if (recorder_) {
    const std::string file(core_state_file(bytes));
    const std::uint64_t hash = fnv1a(fnv_offset, file.data(), file.size());
    const auto own_state = own_states_.find(hash);
    if (own_state != own_states_.end() && own_state->second == moment.moment) {
      // A moment of the recorded timeline: what came after it (the input of its next frame too,
      // which is given at its very instant) is played again or otherwise.
      recorder_->take_back_after(moment.moment - 1);
      std::erase_if(own_order_, [&](std::uint64_t h) {
        const auto it = own_states_.find(h);
        if (it->second <= moment.moment) return false;
        own_states_.erase(it);
        return true;
      });
    } else {
      const PcConfig& c = moment.keyframe->pc.config;
      recorder_->start_from_state(file, c.start_time_of_day, c.speed);
      own_states_.clear();
      own_order_.clear();
    }
  }
  return true;
}

void QoltCore::set_recording(const std::string& dir) {
  if (dir.empty()) {
    end_recording();
    return;
  }
  if (recorder_) return;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  auto recorder = std::make_unique<FileRecorder>();
  const std::string path = free_recording_path(dir);
  std::string error;
  const PcConfig& c = session_->pc().config();
  if (!recorder->open(path, &error) || !recorder->begin(c.start_time_of_day, c.speed, &error)) {
    recorder->discard();
    frontend_.say(RETRO_LOG_ERROR, error);
    return;
  }
  if (!fresh_) recorder->start_from_state(encode_state(session_->save()), c.start_time_of_day, c.speed);
  if (stopped_) recorder->end_session(session_->now());
  recorder_ = std::move(recorder);
  recording_path_ = path;
  frontend_.say(RETRO_LOG_INFO, "recording the session in " + path);
}

void QoltCore::end_recording() {
  if (!recorder_) return;
  InputEvent end = InputEvent::session_end();
  end.at = session_->now();
  recorder_->record(end);
  std::string error;
  if (!recorder_->finish(session_->now(), &error)) frontend_.say(RETRO_LOG_ERROR, error);
  recorder_.reset();
  own_states_.clear();
  own_order_.clear();
}

}  // namespace qolt
