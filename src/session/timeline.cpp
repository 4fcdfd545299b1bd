/*
 * Keeps a bounded past of the game: keyframes in time order, and the input that arrived since the
 * oldest of them. Resume points add keyframes, and Session::deliver logs input between them.
 * moment_at pairs a keyframe with the input after it, from which a session can run up to the
 * wanted time again.
 */
#include "session/timeline.hpp"

#include <algorithm>
#include <type_traits>

namespace qolt {

// Must give the same number each time for one keyframe: add() puts it on `memory_`, and trimming
// subtracts a fresh count.
std::size_t Keyframe::bytes() const {
  std::size_t n = sizeof(Keyframe);
  for (SpriteId id = SpriteId::fireball_1; static_cast<int>(id) < sprite_count; id = static_cast<SpriteId>(static_cast<int>(id) + 1))
    n += pc.sprites[id].block_size();
  for (const std::string& k : pc.keys) n += sizeof k + k.size();
  n += (pc.music.last_entries.size() + pc.music.waiting.size()) * sizeof(QueueEntry);
  n += pc.music.queued_ends.size() * sizeof(Nanos) + pc.music.handed.size() * sizeof(SoundEntry);
  for_each_field(game, [&n](const char*, const auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) n += v.size();
  });
  return n;
}

Keyframe take_keyframe(const Game& game, ResumePoint at) {
  Keyframe k;
  k.at = at;
  k.pc = game.pc.save_state();
  k.game = game.s;
  k.world_updates = game.world_updates;
  return k;
}

void restore_keyframe(Game& game, const Keyframe& keyframe) {
  game.pc.restore_state(keyframe.pc);
  game.s = keyframe.game;
  game.world_updates = keyframe.world_updates;
}

Timeline::Timeline(std::size_t memory_limit, Nanos interval) : memory_limit_(memory_limit), interval_(interval) {}

void Timeline::at_resume_point(Game& game, ResumePoint point) {
  last_point_ = point;
  const Nanos now = game.pc.time().now();
  // While a loaded moment is replayed, its resume points pass again and must not add keyframes.
  if (now <= hold_until_) return;
  if (!keyframes_.empty() && now < keyframes_.back().keyframe->time() + interval_) return;
  add(std::make_shared<const Keyframe>(take_keyframe(game, point)));
}

void Timeline::add(std::shared_ptr<const Keyframe> keyframe) {
  memory_ += keyframe->bytes();
  keyframes_.push_back(Kept{std::move(keyframe), logged()});
  // The oldest keyframes go, and the input before the new oldest with them; one always stays.
  while (memory_ > memory_limit_ && keyframes_.size() > 1) {
    memory_ -= keyframes_.front().keyframe->bytes();
    keyframes_.pop_front();
    // `inputs_before` counts from the start of the log, `first_input_` what has left its front.
    // With 0 gone and 3 before the new oldest keyframe, three are popped and `first_input_`
    // becomes 3.
    while (first_input_ < keyframes_.front().inputs_before) {
      inputs_.pop_front();
      ++first_input_;
    }
  }
}

void Timeline::log_input(const InputEvent& event) {
  // Without a keyframe there is nothing to replay input from.
  if (keyframes_.empty()) return;
  inputs_.push_back(event);
}

Nanos Timeline::earliest() const { return keyframes_.empty() ? 0 : keyframes_.front().keyframe->time(); }

SavedMoment Timeline::moment_at(Nanos t, std::size_t earlier) const {
  SavedMoment m;
  if (keyframes_.empty()) return m;
  // The last keyframe at or before t; the oldest when t is earlier than every one.
  auto after = std::upper_bound(keyframes_.begin(), keyframes_.end(), t,
                                [](Nanos v, const Kept& k) { return v < k.keyframe->time(); });
  std::size_t index = after == keyframes_.begin() ? 0 : static_cast<std::size_t>(after - keyframes_.begin()) - 1;
  // With keyframes at 10, 20 and 30, t = 25 picks 20; `earlier` = 1 picks 10, and larger values
  // stop there too. The moment stays 25.
  index -= std::min(index, earlier);
  const Kept& kept = keyframes_[index];
  m.keyframe = kept.keyframe;
  m.moment = std::max(t, m.keyframe->time());
  for (std::size_t i = static_cast<std::size_t>(kept.inputs_before - first_input_); i < inputs_.size(); ++i) {
    if (inputs_[i].at > m.moment) break;
    m.inputs.push_back(inputs_[i]);
  }
  return m;
}

void Timeline::drop_after(Nanos t) {
  while (keyframes_.size() > 1 && keyframes_.back().keyframe->time() > t) {
    memory_ -= keyframes_.back().keyframe->bytes();
    keyframes_.pop_back();
  }
  while (!inputs_.empty() && inputs_.back().at > t) inputs_.pop_back();
  // Lets keyframes be taken again right after t.
  hold_until_ = std::min(hold_until_, t);
}

void Timeline::reset_to(const SavedMoment& moment) {
  keyframes_.clear();
  inputs_.clear();
  first_input_ = 0;
  memory_ = 0;
  if (moment.keyframe) {
    // Added while the log is empty, so that all the moment's inputs count as coming after this
    // keyframe.
    add(moment.keyframe);
    last_point_ = moment.keyframe->at;
  }
  inputs_.assign(moment.inputs.begin(), moment.inputs.end());
  hold_until_ = moment.moment;
}

}  // namespace qolt
