#pragma once
// A game on a fresh PC whose host ends a routine's run at a given machine time, can look at
// the machine at every millisecond of it, and records the sound. For the screens that loop
// until a key, a button or a transfer ends them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "platform/errors.hpp"
#include "platform/pc.hpp"

namespace qolt::testing {

struct DeadlinePassed {};

class DeadlineHost : public Host {
 public:
  Nanos sync(Pc& pc, Nanos now) override {
    if (probe) probe(pc, now);
    if (now >= deadline) throw DeadlinePassed{};
    return now + period;
  }
  void sound(const SoundEntry& e) override {
    if (on_sound) on_sound(e);
    sounds.push_back(e);
  }
  Nanos deadline = INT64_MAX;
  Nanos period = MachineTime::second / 1000;
  std::function<void(Pc&, Nanos)> probe;            // called at every sync
  std::function<void(const SoundEntry&)> on_sound;  // called as each tone is handed over
  std::vector<SoundEntry> sounds;
};

// How a run of a routine ended.
struct Outcome {
  std::optional<Routine> went_to;  // the routine it went on to, if it did
  bool ended = false;              // the program ended (quit screen)
  bool deadline = false;           // still running when the time was up
};

struct RoutineBench {
  RoutineBench() : pc(host, PcConfig{}), g(pc) {
    pc.set_mode(ScreenMode::graphics256);
    pc.build_sprites();
    pc.clear_screen();
    g.s.tune_1 = "MFL20O1GP23O2DP23O1FP23O2DP23O1GP23O2DO1P23FP23EP23DP23MLGP23O0BP23O1GP23DP23GO0P23BP23O1D25P23";
    g.s.tune_2 = "MFL4O2GD9GD9G9D9G9B9O3D..CO2A9O3CO2A9O3C9O2A9G9A9D";
    g.s.top_score = 10000;
    pc.stick(0);  // as at start-up: the button latches run from the first joystick read on
  }

  void keys(std::initializer_list<const char*> ks) {
    for (const char* k : ks) pc.keyboard().push(k);
  }

  // Joystick A attached at (x, y) with button A's latch set, as after a short press.
  void press_button_a(int x = 75, int y = 75) {
    pc.joystick().set_axes(x, y);
    pc.joystick().set_button(0, true, pc.time().now());
    pc.wait_past(pc.clock(), 0.01f);  // a clock tick sees it down
    pc.joystick().set_button(0, false, pc.time().now());
  }

  // Enters `routine` as a transfer would and runs it for at most `seconds` of machine time.
  Outcome run(void (*routine)(Game&), double seconds) {
    host.deadline = pc.time().now() + static_cast<Nanos>(seconds * MachineTime::second);
    Outcome out;
    try {
      routine(g);
    } catch (const Transfer& t) {
      out.went_to = t.to;
    } catch (const ProgramEnd&) {
      out.ended = true;
    } catch (const DeadlinePassed&) {
      out.deadline = true;
    }
    host.deadline = INT64_MAX;
    return out;
  }

  DeadlineHost host;
  Pc pc;
  Game g;
};

// The characters shown in `count` text cells from (row, column) of the 256-colour screen, read
// back from the pixels by their glyphs ('?' for a cell that matches no character), and the
// colour of their lit pixels (-1 when none is lit, -2 when they differ).
struct ShownText {
  std::string text;
  int colour = -1;
};

inline ShownText shown_text(const Screen& screen, int row, int column, int count) {
  ShownText out;
  for (int c = column; c < column + count; ++c) {
    Glyph seen{};
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int px = screen.pixel((c - 1) * 8 + x, (row - 1) * 8 + y);
        if (px == 0) continue;
        seen[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(seen[static_cast<std::size_t>(y)] | (0x80 >> x));
        out.colour = (out.colour == -1 || out.colour == px) ? px : -2;
      }
    }
    char found = '?';
    for (int ch = 32; ch < 127; ++ch) {
      if (glyph(static_cast<unsigned char>(ch)) == seen) {
        found = static_cast<char>(ch);
        break;
      }
    }
    out.text += found;
  }
  return out;
}

}  // namespace qolt::testing
