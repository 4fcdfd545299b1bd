/*
 * Turns one frame of the RetroPad into input events: stick and buttons first, then the menu steps,
 * then Start and Select. The press stretcher and the stick report keep state of their own that
 * encode() does not write. frame() therefore notes in plain fields what they last did, and
 * decode() makes them again from those notes.
 */
#include "libretro/pad_input.hpp"

namespace qolt {

void PadInput::frame(const RetroPad& pad, Nanos now, std::vector<InputEvent>& out) {
  const PadReading reading = pad_reading(pad.controls);
  const std::array<bool, 2> held_buttons{reading.run, reading.jump};
  std::array<bool, 2> buttons{};
  for (int b = 0; b < 2; ++b) {
    const auto i = static_cast<std::size_t>(b);
    buttons[i] = presses_.shown(b, held_buttons[i], now);
    // Noted on the change from up to down alone; restore_helpers needs the start of the press to
    // give it the same remaining time.
    if (buttons[i] && !shown_[i]) down_at_[i] = now;
    shown_[i] = buttons[i];
  }
  report_.update(reading.x, reading.y, buttons, [&out](InputEvent ev) { out.push_back(std::move(ev)); });
  told_ = true;
  x_ = reading.x;
  y_ = reading.y;
  buttons_ = buttons;

  // The menu's steps: a press steps once, a held one repeats.
  const PadControls& c = pad.controls;
  // Up and down together cancel out and step nowhere.
  const std::array<bool, 2> steps{c.dpad_up && !c.dpad_down, c.dpad_down && !c.dpad_up};
  for (std::size_t i = 0; i < 2; ++i) {
    bool& was = held_[step_up + i];
    // Held from 0 ms, the key goes out at 0, at 500 and then at the first frame at least 33 ms
    // after the last one: 533.3, 566.7 and so on, every second frame.
    if (steps[i] && !was) {
      out.push_back(InputEvent::key_press(i == 0 ? "8" : "2"));
      step_next_[i] = now + step_repeat_delay;
    } else if (steps[i] && now >= step_next_[i]) {
      out.push_back(InputEvent::key_press(i == 0 ? "8" : "2"));
      step_next_[i] = now + step_repeat_interval;
    } else if (!steps[i]) {
      step_next_[i] = -1;
    }
    was = steps[i];
  }
  if (pad.start && !held_[start]) out.push_back(InputEvent::key_press(" "));
  if (pad.select && !held_[select]) out.push_back(InputEvent::key_press("q"));
  held_[start] = pad.start;
  held_[select] = pad.select;
}

namespace {

void put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

std::uint64_t get(std::string_view in, std::size_t& at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t{static_cast<unsigned char>(in[at++])} << (8 * i);
  return v;
}

}  // namespace

// The flags take 4 + 2 + 1 + 2 = 9 bits, and the whole is 42 bytes. decode() reads in this very
// order, so the two must change together.
std::string PadInput::encode() const {
  std::uint16_t flags = 0;
  int bit = 0;
  auto flag = [&](bool v) { flags = static_cast<std::uint16_t>(flags | (v ? 1u << bit : 0u)), ++bit; };
  for (bool h : held_) flag(h);
  for (bool s : shown_) flag(s);
  flag(told_);
  for (bool b : buttons_) flag(b);
  std::string out;
  put(out, flags, 2);
  for (Nanos t : step_next_) put(out, static_cast<std::uint64_t>(t), 8);
  for (Nanos t : down_at_) put(out, static_cast<std::uint64_t>(t), 8);
  put(out, static_cast<std::uint32_t>(x_), 4);
  put(out, static_cast<std::uint32_t>(y_), 4);
  return out;
}

bool PadInput::decode(std::string_view bytes) {
  if (bytes.size() != encoded_size) return false;
  std::size_t at = 0;
  const auto flags = static_cast<std::uint16_t>(get(bytes, at, 2));
  if (flags >> 9) return false;  // bits it never sets
  // Filled on the side, so a refusal further down leaves the present state as it was.
  PadInput p;
  int bit = 0;
  auto flag = [&] { return ((flags >> bit++) & 1u) != 0; };
  for (bool& h : p.held_) h = flag();
  for (bool& s : p.shown_) s = flag();
  p.told_ = flag();
  for (bool& b : p.buttons_) b = flag();
  for (Nanos& t : p.step_next_) t = static_cast<Nanos>(get(bytes, at, 8));
  for (Nanos& t : p.down_at_) t = static_cast<Nanos>(get(bytes, at, 8));
  p.x_ = static_cast<int>(static_cast<std::int32_t>(get(bytes, at, 4)));
  p.y_ = static_cast<int>(static_cast<std::int32_t>(get(bytes, at, 4)));
  if (p.x_ < 0 || p.x_ > 255 || p.y_ < 0 || p.y_ > 255) return false;
  p.restore_helpers();
  *this = p;
  return true;
}

// Replays each shown press at its first moment and the last report once. The events of that report
// are thrown away, as the PC had them before the state was made.
void PadInput::restore_helpers() {
  presses_ = PressStretcher{};
  for (int b = 0; b < 2; ++b) {
    const auto i = static_cast<std::size_t>(b);
    if (shown_[i]) presses_.shown(b, true, down_at_[i]);
  }
  report_ = StickReport{};
  if (told_) report_.update(x_, y_, buttons_, [](const InputEvent&) {});
}

}  // namespace qolt
