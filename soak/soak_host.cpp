#include "soak/soak_host.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "game/game.hpp"
#include "game/state_json.hpp"
#include "platform/pc.hpp"

namespace qolt::soak {

SoakHost::SoakHost(std::uint64_t run_seed, Nanos time_up, Nanos checkpoint, Totals& totals,
                   ScriptRecorder* recording)
    : time_up_(time_up),
      checkpoint_(checkpoint),
      totals_(totals),
      recording_(recording),
      watch_(totals.coverage),
      player_(run_seed, watch_, totals.coverage) {
  take_player_input();  // the stick at start-up, or a pad plugged in later
}

Nanos SoakHost::sync(Pc& pc, Nanos now) {
  if (now >= time_up_) throw TimeUp{};
  if (!totals_.checkpoint_taken && now >= checkpoint_) {
    totals_.checkpoint_taken = true;
    totals_.checkpoint_hash = totals_.trace_hash;
    totals_.checkpoint_world_updates = totals_.world_updates;
  }
  deliver_due(pc, now);
  if (now >= next_decision_) {
    // The player looks at the program only when it decides, as a person glances at the screen.
    if (const auto move = watch_.look(*game_, pc.screen(), now)) player_.arrived(*move, now);
    next_decision_ = player_.decide(game_->s, pc.keyboard().size(), now);
    take_player_input();
    deliver_due(pc, now);
  }
  Nanos next = std::min(next_decision_, time_up_);
  if (!pending_.empty()) next = std::min(next, pending_.front().at);
  if (!totals_.checkpoint_taken) next = std::min(next, checkpoint_);
  return next;
}

void SoakHost::sound(const SoundEntry& e) {
  const std::int64_t words[3] = {e.start, e.duration, static_cast<std::int64_t>(e.frequency * 1000.0)};
  totals_.sound_hash = fnv1a(totals_.sound_hash, words, sizeof words);
  watch_.sound(e);
}

void SoakHost::trace_point(Pc& pc) {
  (void)pc;
  std::string line = state_json(*game_, false);
  line += '\n';
  totals_.trace_hash = fnv1a(totals_.trace_hash, line.data(), line.size());
  if (recording_) run_hash_ = fnv1a(run_hash_, line.data(), line.size());
  ++totals_.world_updates;
  ++run_updates_;
}

// Events at the same time keep the order the player made them in.
void SoakHost::take_player_input() {
  for (InputEvent& e : player_.take_input()) {
    const auto at = std::upper_bound(pending_.begin(), pending_.end(), e.at,
                                     [](Nanos when, const InputEvent& x) { return when < x.at; });
    pending_.insert(at, std::move(e));
  }
}

void SoakHost::deliver_due(Pc& pc, Nanos now) {
  while (!pending_.empty() && pending_.front().at <= now) {
    const InputEvent e = std::move(pending_.front());
    pending_.erase(pending_.begin());
    // As the headless runner does with a script's events: at the machine time it got to.
    deliver_input(pc, e, pc.time().now());
    if (e.kind == InputEvent::Kind::joystick) player_.stick_delivered(e.x, e.y);
    last_delivered_ = e.at;
    if (recording_) recording_->record(e);
  }
}

}  // namespace qolt::soak
