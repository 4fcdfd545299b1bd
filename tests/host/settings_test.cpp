// The player's settings file: every name, a bad line named with its number and the default
// kept, keys by their names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/settings.hpp"

namespace qolt {
namespace {

// Makes the stroke of a key that types a character, so name is set to KeyName::character beside
// the character itself; a key with a name of its own, such as an arrow or F1, goes through named()
// instead.
KeyStroke character(char32_t c) {
  KeyStroke k;
  k.name = KeyName::character;
  k.character = c;
  return k;
}

// The keypad flag is false unless asked for, so a plain call means the key of the main block.
KeyStroke named(KeyName n, bool keypad = false) {
  KeyStroke k;
  k.name = n;
  k.on_keypad = keypad;
  return k;
}

TEST(Settings, EveryNameIsReadAndCommentsAndBlanksAreSkipped) {
  Settings s;
  std::vector<std::string> warnings;
  // The lines differ in form on purpose: no spaces around the equals sign, a comment after a
  // value, and a "\r\n" ending whose carriage return must not become part of "yes". The switches
  // are spelled off, yes and 0.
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
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(s.scale, 4);
  EXPECT_FALSE(s.aspect);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.volume, 35);
  EXPECT_FALSE(s.joystick);
  EXPECT_TRUE(any_matches(s.keys.stick_left, character(U'a')));
  EXPECT_TRUE(any_matches(s.keys.stick_right, character(U'D')));  // either case of the letter
  // The file says "space", but the key is matched as the character it types, while lalt is matched
  // by its key name.
  EXPECT_TRUE(any_matches(s.keys.button_b, character(U' ')));
  EXPECT_TRUE(any_matches(s.keys.button_b, named(KeyName::left_alt)));
  EXPECT_FALSE(any_matches(s.keys.button_b, character(U'x')));  // the list replaces the default
  EXPECT_TRUE(any_matches(s.keys.pause, named(KeyName::f1)));
  EXPECT_EQ(key_list_text(s.keys.button_b), "space, lalt");
}

TEST(Settings, ABadLineIsNamedAndTheValueKeepsItsDefault) {
  struct Case {
    const char* line;
    const char* warning;
  };
  // 0 and 101 lie just outside their ranges, and 3.5 is refused rather than cut to 3. One empty
  // item in "x,, z" refuses the whole list, so the default lctrl, z stays. Unprintable bytes are
  // expected as visible text, a backslash, x and two hex digits. The "\x9b" literal is split
  // before "2J" because a hex escape would otherwise take the 2 as another digit.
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
      // Bytes past ASCII, which a terminal may take for its commands (\x9b starts one).
      {"scale = \xc3\xa9t\x9b" "2J\xff", "qolt.conf 1: scale is a whole number from 1 to 16, not '\\xc3\\xa9t\\x9b2J\\xff'; using 3"},
  };
  for (const Case& c : cases) {
    Settings s;
    std::vector<std::string> warnings;
    read_settings(c.line, "qolt.conf", s, warnings);
    // An ASSERT, not an EXPECT: it leaves the test before warnings[0] could be read from an empty
    // vector.
    ASSERT_EQ(warnings.size(), 1u) << c.line;
    EXPECT_EQ(warnings[0], c.warning);
    // These four are checked after every case, whichever setting the line named, so a refused line
    // must not disturb the other settings either.
    EXPECT_EQ(s.scale, 3);
    EXPECT_EQ(s.volume, default_volume);
    EXPECT_TRUE(s.aspect);
    EXPECT_TRUE(any_matches(s.keys.stick_left, named(KeyName::left)));
  }
  // A long line is quoted only in part; later lines still count, with their own numbers.
  Settings s;
  std::vector<std::string> warnings;
  // Ten thousand nines fit no built-in integer, so this also covers a number that overflows. The
  // bad lines are 1 and 3, with the good volume between them.
  read_settings("scale = " + std::string(10'000, '9') + "\nvolume = 20\nfoo\n", "my.conf", s, warnings);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_LT(warnings[0].size(), 160u);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(warnings[1].rfind("my.conf 3: ", 0), 0u);
  EXPECT_EQ(s.volume, 20);
}

// A file of junk does not bury the terminal: the first ten warnings, then how many more.
TEST(Settings, AfterTenWarningsOnlyHowManyMoreIsTold) {
  struct Case {
    int bad_lines;
    // Counts the closing "more warnings" line too, but not the one already in the vector.
    std::size_t warnings;
    const char* last;
  };
  // Ten bad lines fit without a closing line; the eleventh brings one, in the singular. With 816,
  // ten are shown and 806 counted.
  const Case cases[] = {
      {10, 10, "junk.conf 10: not a setting ('name = value'): 'junk'"},
      {11, 11, "junk.conf: 1 more warning not shown"},
      {816, 11, "junk.conf: 806 more warnings not shown"},
  };
  for (const Case& c : cases) {
    std::string text;
    for (int i = 0; i < c.bad_lines; ++i) text += "junk\n";
    text += "volume = 20\n";
    Settings s;
    // The vector is not empty at the start: read_settings must append to it, and the limit of ten
    // must count only its own file's warnings.
    std::vector<std::string> warnings = {"an earlier file's warning"};
    read_settings(text, "junk.conf", s, warnings);
    ASSERT_EQ(warnings.size(), 1 + c.warnings) << c.bad_lines;
    EXPECT_EQ(warnings[0], "an earlier file's warning");
    EXPECT_EQ(warnings[1], "junk.conf 1: not a setting ('name = value'): 'junk'");
    EXPECT_EQ(warnings.back(), c.last) << c.bad_lines;
    EXPECT_EQ(s.volume, 20) << "the lines after the junk still count";
  }
}

// A key does one thing: where two actions name it, the one named later goes without it, and
// the line is told. An action the file leaves out has its default keys before the first line.
TEST(Settings, AKeyNamedForTwoActionsStaysWithTheEarlierOne) {
  struct Case {
    const char* text;
    const char* warning;  // empty: none
    // Pointers to members let one table name a different pair of actions in each row;
    // s.keys.*c.loser picks the list.
    KeyList HostKeys::*loser;
    const char* loser_keys;
    KeyList HostKeys::*keeper;
    const char* keeper_keys;
  };
  // An action that loses its only key ends with an empty list, not with its default. In the rows
  // without a warning, button_a takes x while button_b gives it up on another line, in either
  // order, so a clash with a default can't be judged until all lines are read. In the last row
  // menu_up is just a bystander that keeps its default.
  const Case cases[] = {
      {"key.pause = x", "qolt.conf 1: x is the key of key.button_b already (by default); key.pause goes without it",
       &HostKeys::pause, "", &HostKeys::button_b, "lalt, x"},
      {"key.pause = p, x", "qolt.conf 1: x is the key of key.button_b already (by default); key.pause goes without it",
       &HostKeys::pause, "p", &HostKeys::button_b, "lalt, x"},
      {"key.save_state = backspace",
       "qolt.conf 1: backspace is the key of key.rewind already (by default); key.save_state goes without it",
       &HostKeys::save_state, "", &HostKeys::rewind, "backspace"},
      {"key.mute = m\n# a comment\nkey.capture = F12, m",
       "qolt.conf 3: m is the key of key.mute already (line 1); key.capture goes without it", &HostKeys::capture, "f12",
       &HostKeys::mute, "m"},
      {"key.capture = m\nkey.mute = m", "qolt.conf 2: m is the key of key.capture already (line 1); key.mute goes without it",
       &HostKeys::mute, "", &HostKeys::capture, "m"},
      // A key another line takes away from its default action is free.
      {"key.button_a = x\nkey.button_b = space", "", &HostKeys::button_b, "space", &HostKeys::button_a, "x"},
      {"key.button_b = space\nkey.button_a = x", "", &HostKeys::button_b, "space", &HostKeys::button_a, "x"},
      // The same key twice on one line is the key once.
      {"key.pause = p, P, p", "", &HostKeys::menu_up, "up", &HostKeys::pause, "p"},
  };
  for (const Case& c : cases) {
    Settings s;
    std::vector<std::string> warnings;
    read_settings(c.text, "qolt.conf", s, warnings);
    if (*c.warning) {
      ASSERT_EQ(warnings.size(), 1u) << c.text;
      EXPECT_EQ(warnings[0], c.warning);
    } else {
      EXPECT_TRUE(warnings.empty()) << c.text << ": " << warnings.front();
    }
    EXPECT_EQ(key_list_text(s.keys.*c.loser), c.loser_keys) << c.text;
    EXPECT_EQ(key_list_text(s.keys.*c.keeper), c.keeper_keys) << c.text;
  }
}

TEST(Settings, AnActionKeepsAtMost32KeysAndSaysSo) {
  // 36 keys that no other action has.
  std::string list, first_32;
  int n = 0;
  // p and x are left out because they are default keys of pause and button_b, and would add
  // warnings of their own. The 32nd key is f1, so f2, f3, f4 and f10 are dropped.
  for (const char* k : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "q", "r", "s",
                        "t", "u", "v", "w", "y", "0", "1", "3", "4", "5", "6", "7", "9", "f1", "f2", "f3", "f4", "f10"}) {
    list += (n ? ", " : "") + std::string(k);
    if (n < 32) first_32 += (n ? ", " : "") + std::string(k);
    ++n;
  }
  Settings s;
  std::vector<std::string> warnings;
  read_settings("\nkey.button_a = " + list + "\n", "qolt.conf", s, warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "qolt.conf 2: key.button_a has 36 keys; it keeps the first 32");
  EXPECT_EQ(key_list_text(s.keys.button_a), first_32);
  EXPECT_EQ(s.keys.button_a.size(), max_keys_per_action);
}

TEST(Settings, TheArrowKeysOfTheKeypadAreNotTheMainBlocks) {
  // No file is read here, so these are the built-in keys.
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
  // Copied before the first setenv, which may invalidate the text getenv points to; afterwards the
  // old pointers are only tested for null.
  const std::string saved_config = old_config ? old_config : "", saved_home = old_home ? old_home : "";
  setenv("XDG_CONFIG_HOME", "/conf", 1);
  EXPECT_EQ(default_settings_path(), "/conf/qolt/qolt.conf");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not a path the desktop would name: ignored
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(default_settings_path(), "/home/player/.config/qolt/qolt.conf");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  // With neither variable set the path is empty.
  EXPECT_EQ(default_settings_path(), "");
  // The environment belongs to the whole process, so later tests would see the changes. A variable
  // that was unset before stays unset. The checks above are EXPECTs, which carry on after a
  // failure and still reach this point.
  if (old_config) setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace qolt
