#pragma once
// The host's own words over the picture ("PAUSED", where a capture went, the volume): drawn on
// a copy of the picture as it is shown, never on the emulated screen.
#include <string>

#include "host/picture.hpp"
#include "platform/costs.hpp"

namespace qolt {

class Overlay {
 public:
  // A line in the middle of the picture until it is taken away ("" takes it away).
  void set_banner(std::string text);
  // A line at the foot of the picture until real time `until`.
  void show_note(std::string text, Nanos until);

  // Whether anything shows at real time `real`.
  bool visible(Nanos real) const;
  // Something appeared or went since the last draw: the picture must be drawn again whole.
  bool changed(Nanos real) const;
  // Draws what shows at `real` onto `picture`.
  void draw(Picture& picture, Nanos real);

  const std::string& banner() const { return banner_; }
  const std::string& note() const { return note_; }

 private:
  std::string banner_;
  std::string note_;
  Nanos note_until_ = 0;
  bool drawn_visible_ = false;
  bool dirty_ = false;
};

}  // namespace qolt
