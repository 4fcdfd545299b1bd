/*
 * Judges save-state values by rules that span several fields, for the walks that read and write
 * them. Pictures are sorted by comparing them with a catalogue built on first use and kept; the
 * time rules measure against the keyframe.
 */
#include "host/state_schema.hpp"

namespace qolt::state_schema {

// The first test decides only above speed 50, where twelve seconds already exceed the allowed
// work; at speed 2, gaps up to 300 seconds pass.
bool replay_fits(Nanos gap, double speed) {
  return gap <= longest_gap || static_cast<double>(gap) * speed <= static_cast<double>(max_replay_work);
}

const SpriteCatalogue& built_catalogue() {
  static const SpriteCatalogue built = [] {
    MachineTime time(0, 1.0);
    Screen screen(time);
    screen.set_mode(ScreenMode::graphics256);
    SpriteCatalogue c;
    build_catalogue(screen, c);
    return c;
  }();
  return built;
}

PicturesKind pictures_kind(const SpriteCatalogue& sprites) {
  if (sprites == built_catalogue()) return built_pictures;
  static const SpriteCatalogue none;
  if (sprites == none) return no_pictures;
  return other_pictures;
}

namespace {
// In 128 bits: a crafted time may lie anywhere.
__extension__ typedef __int128 Wide;
// A keyframe time near INT64_MAX passes its own range check, and adding two hours to it would
// overflow 64 bits.
bool near(Nanos t, Nanos now) {
  return Wide{t} >= Wide{now} - MachineTime::day && Wide{t} <= Wide{now} + Wide{2 * 3600} * MachineTime::second;
}
}  // namespace

bool speaker_times_near(const MusicPlayerState& m, Nanos now) {
  if (!near(m.speaker_free_at, now) || !near(m.run_start, now)) return false;
  for (Nanos t : m.queued_ends)
    if (!near(t, now)) return false;
  for (const SoundEntry& e : m.handed)
    if (!near(e.start, now)) return false;
  return true;
}

bool inputs_in_order(const std::vector<InputEvent>& inputs, Nanos keyframe, Nanos moment) {
  Nanos last = keyframe;
  for (const InputEvent& e : inputs) {
    // Equal times pass, so a stick move and a button may share one instant.
    if (e.at < last || e.at > moment) return false;
    last = e.at;
  }
  return true;
}

}  // namespace qolt::state_schema
