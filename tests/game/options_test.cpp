// The options screen: its cursor and numbers with their wraps (and the values no wrap
// catches), the display, the picture and sound tests, and how the button differs from space.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "routine_bench.hpp"

namespace qolt::testing {
namespace {

// One run of the screen: the starting cursor and numbers, the keys already waiting when it starts,
// and the state they must lead to. A cursor of 1 is PICTURE TEST, 2 is SOUND TEST, 3 is EXIT
// OPTIONS; 0 is the state of a first visit, which the screen itself turns into 3.
struct OptionsCase {
  const char* what;
  float choice, picture, tune;
  std::vector<std::string> keys;
  float end_choice, end_picture, end_tune;
  // True when the run must go on to the main menu; otherwise the screen must still be looping at
  // the deadline.
  bool leaves;
};

// The wraps act on the value a key has just produced: up from 1 gives 0, which becomes 3, and down
// from 3 gives 4, which becomes 1. On a first visit the key is applied to 0 before the cursor
// turns into 3, so "8" reaches -1, below the value the wrap looks for, and a further "8" goes on
// to -2.
TEST(OptionsScreen, KeysMoveTheCursorAndTheNumbersWithTheirWraps) {
  const OptionsCase cases[] = {
      {"first visit lights EXIT OPTIONS", 0, 0, 0, {}, 3, 0, 0, false},
      {"space in the first pass only clears", 0, 0, 0, {" "}, 3, 0, 0, false},
      {"8 in the first pass gives -1, which nothing catches", 0, 0, 0, {"8"}, -1, 0, 0, false},
      {"-1 and 8 gives -2", -1, 0, 0, {"8"}, -2, 0, 0, false},
      {"2 brings -1 back to 0, which becomes 3", -1, 0, 0, {"2"}, 3, 0, 0, false},
      {"up from PICTURE TEST wraps to EXIT", 1, 0, 0, {"8"}, 3, 0, 0, false},
      {"down from EXIT wraps to PICTURE TEST", 3, 0, 0, {"2"}, 1, 0, 0, false},
      {"23 and 6 gives 24", 1, 23, 0, {"6"}, 1, 24, 0, false},
      {"50 and 6 gives 51, which becomes 0", 1, 50, 0, {"6"}, 1, 0, 0, false},
      {"0 and 4 gives -1, which becomes 50", 1, 0, 0, {"4"}, 1, 50, 0, false},
      {"picture keys leave the tune alone", 1, 7, 1, {"6", "6"}, 1, 9, 1, false},
      {"tune keys leave the picture alone", 2, 7, 1, {"6", "6", "6"}, 2, 7, 4, false},
      {"the tune number has no wrap", 2, 0, 0, {"4", "4"}, 2, 0, -2, false},
      {"4 and 6 on EXIT do nothing", 3, 7, 1, {"4", "6"}, 3, 7, 1, false},
      {"space on EXIT leaves and sets both numbers to 0", 3, 7, 5, {" "}, 3, 0, 0, true},
      {"8 then space from SOUND TEST leaves", 2, 7, 5, {"2", " "}, 3, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RoutineBench b;
    b.g.s.options_choice = c.choice;
    b.g.s.picture_number = c.picture;
    b.g.s.tune_number = c.tune;
    for (const auto& k : c.keys) b.pc.keyboard().push(k);
    const Outcome out = b.run(options_screen, 1.0);
    EXPECT_EQ(out.went_to.has_value(), c.leaves);
    if (c.leaves) {
      EXPECT_EQ(out.went_to, Routine::main_menu);
    }
    EXPECT_EQ(b.g.s.options_choice, c.end_choice);
    EXPECT_EQ(b.g.s.picture_number, c.end_picture);
    EXPECT_EQ(b.g.s.tune_number, c.end_tune);
  }
}

// Numbers are printed with a sign place in front and a blank behind, so 7 shows as " 7 " and -3 as
// "-3 ". A cursor of -1 matches no item and leaves all three in 15.
TEST(OptionsScreen, ShowsTheItemsAndNumbersWithTheLitItemInYellow) {
  struct Case {
    float choice, picture, tune;
    int lit;  // the item shown in 14; 0 for none
    const char *picture_text, *tune_text;
  } cases[] = {
      {1, 7, 0, 1, " 7 ", " 0 "},
      {2, 50, -3, 2, " 50 ", "-3 "},
      {3, 24, 12, 3, " 24 ", " 12 "},
      {-1, 0, 0, 0, " 0 ", " 0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "choice " << c.choice);
    RoutineBench b;
    b.g.s.options_choice = c.choice;
    b.g.s.picture_number = c.picture;
    b.g.s.tune_number = c.tune;
    // Reaching the deadline means the routine was still looping, so the screen holds what a pass
    // leaves there and not a picture on the way out.
    ASSERT_TRUE(b.run(options_screen, 0.3).deadline);
    const Screen& sc = b.pc.screen();
    // The number of cells to read follows the expected text: three for " 7 ", four for " 50 ".
    const int picture_len = static_cast<int>(std::string(c.picture_text).size());
    const int tune_len = static_cast<int>(std::string(c.tune_text).size());
    // Kept in the order of the cursor values, so that items[i] belongs to cursor i + 1.
    const ShownText items[] = {shown_text(sc, 5, 13, 12), shown_text(sc, 10, 14, 10), shown_text(sc, 15, 13, 12)};
    EXPECT_EQ(items[0].text, "PICTURE TEST");
    EXPECT_EQ(items[1].text, "SOUND TEST");
    EXPECT_EQ(items[2].text, "EXIT OPTIONS");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(items[i].colour, c.lit == i + 1 ? 14 : 15) << "item " << i + 1;
    const ShownText picture = shown_text(sc, 6, 17, picture_len), tune = shown_text(sc, 11, 17, tune_len);
    EXPECT_EQ(picture.text, c.picture_text);
    EXPECT_EQ(tune.text, c.tune_text);
    // Each number is lit together with its item; EXIT OPTIONS has none.
    EXPECT_EQ(picture.colour, items[0].colour);
    EXPECT_EQ(tune.colour, items[1].colour);
  }
}

// The picture test's corner above the text: the picture's own pixels, or black.
void expect_corner_shows(const RoutineBench& b, float number) {
  const Screen& sc = b.pc.screen();
  // The number becomes a sprite index only within 0 to 23; for 24 or 50 there is no image and the
  // whole corner must be black.
  const bool shown = number >= 0 && number <= 23;
  const SpriteImage* image = shown ? &b.pc.sprites()[static_cast<SpriteId>(static_cast<int>(number))] : nullptr;
  // These 96 by 32 pixels are the box the test outlines beforehand, so a remnant of that outline
  // beyond a smaller picture is caught too.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 96; ++x) {
      const bool inside = image && x < image->width() && y < image->height();
      const int want = inside ? image->pixel(x, y) : 0;
      ASSERT_EQ(sc.pixel(x, y), want) << "picture " << number << " at " << x << "," << y;
    }
}

TEST(OptionsScreen, PictureTestShowsNumbers0To23AndNothingForTheRest) {
  // Both ends of the valid range, two numbers inside it, the first one past it, and 50, the
  // highest before the wrap.
  for (float n : {0.0f, 9.0f, 18.0f, 23.0f, 24.0f, 50.0f}) {
    for (bool by_button : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "picture " << n << (by_button ? " by the button" : " by space"));
      RoutineBench b;
      b.g.s.options_choice = 1;
      b.g.s.picture_number = n;
      b.pc.draw("C7BM0,0R95D31L95U31");  // the last picture's place: the space clears it
      if (by_button) {
        b.press_button_a();
      } else {
        b.keys({" "});
      }
      ASSERT_TRUE(b.run(options_screen, 0.3).deadline);
      expect_corner_shows(b, n);
    }
  }
}

// What the speaker was given, and whether the screen still showed the options text when the
// tune began.
struct SoundTestRun {
  std::vector<QueueEntry> entries;
  bool sounded = false;
  bool text_shown_while_playing = false;
  Outcome out;
};

// Runs the screen with one press of space or the button and reports what the music queue was
// given. The press is made from the probe during the run, because the text must already be on the
// screen for the order of clearing and playing to show.
SoundTestRun sound_test(float tune, bool by_button, float choice = 2) {
  RoutineBench b;
  SoundTestRun r;
  b.g.s.options_choice = choice;
  b.g.s.tune_number = tune;
  // 75 lies within the band 50 to 99, where the stick moves neither cursor nor numbers.
  b.pc.joystick().set_axes(75, 75);
  b.host.on_sound = [&](const SoundEntry&) {
    // Only the first sound counts: it tells what the screen showed as the tune began.
    if (r.sounded) return;
    r.sounded = true;
    r.text_shown_while_playing = shown_text(b.pc.screen(), 10, 14, 10).text == "SOUND TEST";
  };
  // A tenth of a second in, with the screen showing its text, space is pressed, or the button
  // until one clock tick has seen it down (so that a single pass reads the press).
  const Nanos press = b.pc.time().now() + MachineTime::second / 10;
  // 0 waits for the moment of the press, 1 for the clock tick after it, 2 is done.
  int step = 0;
  b.host.probe = [&](Pc& pc, Nanos now) {
    if (step == 0 && now >= press) {
      ++step;
      if (by_button) {
        pc.joystick().set_button(0, true, now);
      } else {
        pc.keyboard().push(" ");
      }
    } else if (step == 1 && pc.time().tick_count(now) > pc.time().tick_count(press)) {
      ++step;
      // In a run with space the button was never down, and this changes nothing.
      pc.joystick().set_button(0, false, now);
    }
  };
  r.out = b.run(options_screen, 30.0);
  r.entries = b.pc.music().last_entries();
  return r;
}

// The queue entries a tune gives when played directly on a fresh bench, as the reference for the
// screen's own playing.
std::vector<QueueEntry> entries_of(const std::string& tune) {
  RoutineBench b;
  b.pc.play(tune);
  return b.pc.music().last_entries();
}

TEST(OptionsScreen, SoundTestPlaysTune1ForNumber0Tune2For1AndNothingElse) {
  RoutineBench ref;
  const auto tune_1 = entries_of(ref.g.s.tune_1);
  const auto tune_2 = entries_of(ref.g.s.tune_2);
  ASSERT_FALSE(tune_1.empty());
  // With equal entries the comparisons below could not tell which tune was played.
  ASSERT_NE(tune_1, tune_2);
  for (bool by_button : {false, true}) {
    SCOPED_TRACE(by_button ? "button" : "space");
    EXPECT_EQ(sound_test(0, by_button).entries, tune_1);
    EXPECT_EQ(sound_test(1, by_button).entries, tune_2);
    EXPECT_FALSE(sound_test(2, by_button).sounded);
    EXPECT_FALSE(sound_test(-1, by_button).sounded);
    EXPECT_FALSE(sound_test(0, by_button, 1).sounded);  // the lit item is the picture test
  }
}

TEST(OptionsScreen, ButtonPlaysTheTuneBeforeClearingSpaceClearsFirst) {
  const SoundTestRun space = sound_test(1, false);
  const SoundTestRun button = sound_test(1, true);
  // Checked first, since text_shown_while_playing is also false when nothing sounded at all.
  ASSERT_TRUE(space.sounded);
  ASSERT_TRUE(button.sounded);
  EXPECT_FALSE(space.text_shown_while_playing);
  EXPECT_TRUE(button.text_shown_while_playing);
}

// Space on the same item sets both numbers to 0. The starting values are not 0, so a reset would
// be noticed.
TEST(OptionsScreen, LeavingByTheButtonKeepsBothNumbers) {
  RoutineBench b;
  b.g.s.options_choice = 3;
  b.g.s.picture_number = 17;
  b.g.s.tune_number = 1;
  b.press_button_a();
  EXPECT_EQ(b.run(options_screen, 1.0).went_to, Routine::main_menu);
  EXPECT_EQ(b.g.s.picture_number, 17);
  EXPECT_EQ(b.g.s.tune_number, 1);
}

// The successive values a field takes while the stick is held.
std::vector<float> held_stick(int x, int y, float joystick_on, float GameState::*field, float choice = 1) {
  RoutineBench b;
  b.pc.joystick().set_axes(x, y);
  b.g.s.joystick_on = joystick_on;
  b.g.s.options_choice = choice;
  std::vector<float> seen;
  b.host.probe = [&](Pc&, Nanos) {
    const float v = b.g.s.*field;
    // A value is noted only when it differs from the last one, so several samples within one pass
    // count once.
    if (seen.empty() || seen.back() != v) seen.push_back(v);
  };
  EXPECT_TRUE(b.run(options_screen, 0.3).deadline);
  if (joystick_on == 1) {
    // The held position itself is taken as the rest reading, yet 49 or 100 still moves things: the
    // band is fixed and not measured from rest.
    EXPECT_EQ(b.g.s.stick_x_rest, static_cast<float>(x));
    EXPECT_EQ(b.g.s.stick_y_rest, static_cast<float>(y));
  } else {
    EXPECT_EQ(b.g.s.stick_x_rest, 0);
  }
  // Four values are enough to show a wrap; a shorter list keeps its length and is not padded with
  // zeros.
  seen.resize(std::min<std::size_t>(seen.size(), 4));
  return seen;
}

TEST(OptionsScreen, HeldStickMovesOncePerPassOutsideTheBand50To99) {
  using V = std::vector<float>;
  const auto picture = &GameState::picture_number;
  EXPECT_EQ(held_stick(75, 75, 1, picture), (V{0}));
  EXPECT_EQ(held_stick(50, 75, 1, picture), (V{0}));
  EXPECT_EQ(held_stick(99, 75, 1, picture), (V{0}));
  // From 0 the first step gives -1, which has become 50 by the time it is sampled; then the number
  // counts down.
  EXPECT_EQ(held_stick(49, 75, 1, picture), (V{0, 50, 49, 48}));
  EXPECT_EQ(held_stick(100, 75, 1, picture), (V{0, 1, 2, 3}));
  EXPECT_EQ(held_stick(100, 75, 1, &GameState::tune_number, 2), (V{0, 1, 2, 3}));
  // Up takes the cursor from 1 to 0, which becomes 3, then to 2 and 1. Down, in the next check,
  // goes 2, 3, then 4, which becomes 1.
  EXPECT_EQ(held_stick(75, 49, 1, &GameState::options_choice), (V{1, 3, 2, 1}));
  EXPECT_EQ(held_stick(75, 100, 1, &GameState::options_choice), (V{1, 2, 3, 1}));
  // Without a joystick found at start-up the stick is not read here.
  EXPECT_EQ(held_stick(10, 10, 0, picture), (V{0}));
}

}  // namespace
}  // namespace qolt::testing
