// The player's settings file: every name, a bad line named with its number and the default
// kept, keys by their names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/settings.hpp"

namespace qolt {
namespace {

// The keypad flag stays as KeyStroke sets it, so this stands for a key that types a character,
// looked up by that character.
KeyStroke character(char32_t c) {
  KeyStroke k;
  k.name = KeyName::character;
  k.character = c;
  return k;
}

// The keypad argument tells a key of the main block from its twin on the keypad, which carries the
// same name.
KeyStroke named(KeyName n, bool keypad = false) {
  KeyStroke k;
  k.name = n;
  k.on_keypad = keypad;
  return k;
}

TEST(Settings, EveryNameIsReadAndCommentsAndBlanksAreSkipped) {
  Settings s;
  std::vector<std::string> warnings;
  // The lines differ in form on purpose: with and without spaces around the equals sign, a comment
  // after a value, a CRLF ending, and a list of two keys. None of these may cause a warning.
  read_settings("# my settings\n"
                "scale = 4\n"
                "\n"
                "aspect=off   # square pixels\n"
                "fullscreen = yes\r\n"
                "volume = 35\n"
                "joystick = 0\n"
                "key.left = a\n"
                "key.right = D\n"
                "key.button_b = space, lalt\n"
                "key.pause = f1\n",
                "qolt.conf", s, warnings);
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty vector.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(s.scale, 4);
  EXPECT_FALSE(s.aspect);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.volume, 35);
  EXPECT_FALSE(s.joystick);
  EXPECT_TRUE(any_matches(s.keys.stick_left, character(U'a')));
  EXPECT_TRUE(any_matches(s.keys.stick_right, character(U'D')));  // either case of the letter
  EXPECT_TRUE(any_matches(s.keys.button_b, character(U' ')));
  EXPECT_TRUE(any_matches(s.keys.button_b, named(KeyName::left_alt)));
  EXPECT_FALSE(any_matches(s.keys.button_b, character(U'x')));  // the list replaces the default
  EXPECT_TRUE(any_matches(s.keys.pause, named(KeyName::f1)));
  // The list goes back to text in the file's own key names and order.
  EXPECT_EQ(key_list_text(s.keys.button_b), "space, lalt");
}

TEST(Settings, ABadLineIsNamedAndTheValueKeepsItsDefault) {
  struct Case {
    const char* line;
    const char* warning;
  };
  // Each input is a single line, hence the number 1 in every warning. One empty item spoils a
  // whole key list: "x,, z" is quoted in full and the default "lctrl, z" stays, without taking x.
  // In the last case the escape byte must come out as the visible text \x1b.
  const Case cases[] = {
      {"scale = 0", "qolt.conf 1: scale is a whole number from 1 to 16, not '0'; using 3"},
      {"scale = 3.5", "qolt.conf 1: scale is a whole number from 1 to 16, not '3.5'; using 3"},
      {"volume = loud", "qolt.conf 1: volume is a whole number from 0 to 100, not 'loud'; using 70"},
      {"volume = 101", "qolt.conf 1: volume is a whole number from 0 to 100, not '101'; using 70"},
      {"aspect = maybe", "qolt.conf 1: aspect is on or off, not 'maybe'; using on"},
      {"colour = red", "qolt.conf 1: unknown setting 'colour'"},
      {"just words", "qolt.conf 1: not a setting ('name = value'): 'just words'"},
      {"key.left = leftish", "qolt.conf 1: key.left takes keys such as x, space, left, f12 or lctrl, not 'leftish'; using left"},
      {"key.button_a = x,, z", "qolt.conf 1: key.button_a takes keys such as x, space, left, f12 or lctrl, not 'x,, z'; using lctrl, z"},
      {"scale = \x1b[2J", "qolt.conf 1: scale is a whole number from 1 to 16, not '\\x1b[2J'; using 3"},
  };
  for (const Case& c : cases) {
    Settings s;
    std::vector<std::string> warnings;
    read_settings(c.line, "qolt.conf", s, warnings);
    // This one is an ASSERT because the next line reads warnings[0].
    ASSERT_EQ(warnings.size(), 1u) << c.line;
    EXPECT_EQ(warnings[0], c.warning);
    // These defaults are checked after every case, so a bad line may not disturb the other
    // settings either.
    EXPECT_EQ(s.scale, 3);
    EXPECT_EQ(s.volume, default_volume);
    EXPECT_TRUE(s.aspect);
    EXPECT_TRUE(any_matches(s.keys.stick_left, named(KeyName::left)));
  }
  // A long line is quoted only in part; later lines still count, with their own numbers.
  Settings s;
  std::vector<std::string> warnings;
  // The number is far too big for an int. The good second line gives no warning, so the second
  // warning must carry line number 3, not 2.
  read_settings("scale = " + std::string(10'000, '9') + "\nvolume = 20\nfoo\n", "my.conf", s, warnings);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_LT(warnings[0].size(), 160u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(warnings[1].rfind("my.conf 3: ", 0), 0u);
  EXPECT_EQ(s.volume, 20);
}

TEST(Settings, TheArrowKeysOfTheKeypadAreNotTheMainBlocks) {
  // Default-built, these are the bindings before any settings are read.
  const HostKeys keys;
  EXPECT_TRUE(any_matches(keys.stick_left, named(KeyName::left)));
  EXPECT_FALSE(any_matches(keys.stick_left, named(KeyName::left, true)));
  EXPECT_TRUE(any_matches(keys.menu_up, named(KeyName::up)));
  EXPECT_FALSE(any_matches(keys.menu_up, named(KeyName::up, true)));
  EXPECT_TRUE(any_matches(keys.pause, character(U'P')));
  EXPECT_TRUE(any_matches(keys.pause, named(KeyName::pause)));
}

TEST(Settings, TheFileIsInTheUsersConfigFolder) {
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const char* old_home = std::getenv("HOME");
  // The values are copied before the first setenv, which may invalidate the pointers from getenv.
  // Afterwards the pointers serve only to tell whether a variable was set.
  const std::string saved_config = old_config ? old_config : "", saved_home = old_home ? old_home : "";
  setenv("XDG_CONFIG_HOME", "/conf", 1);
  EXPECT_EQ(default_settings_path(), "/conf/qolt/qolt.conf");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not a path the desktop would name: ignored
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(default_settings_path(), "/home/player/.config/qolt/qolt.conf");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_EQ(default_settings_path(), "");
  // Both variables are unset by now, so one that was missing at the start needs no work. The
  // checks above are EXPECTs, which do not leave the test, so a failure still reaches this
  // restoring.
  if (old_config) setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace qolt
