// The headless script reader: the events it takes and the lines it refuses.
#include <gtest/gtest.h>

#include "host/headless/script.hpp"
#include "platform/machine_time.hpp"

namespace qolt {
namespace {

// Feeds script text to parse_script and checks both outcomes: an accepted script yields one event
// per command in order, and a refused one returns false with its reason in error.message(). File
// names also go back through format_script_line and are parsed again, so reader and writer must
// agree on quoting. The two smaller parsers, key_string_for and parse_time_of_day, are checked
// directly against tables of good and bad input.
TEST(Script, ReadsEveryCommandWithExactTimes) {
  // Covers the loose forms the reader must take: a comment after a command, two events at the same
  // time (1.25), a tab as separator and a CR LF line end.
  const std::string text =
      "# a comment line\n"
      "\n"
      "0 joystick 75 80   # trailing comment\n"
      "0.5 key q\n"
      "1.25 key space\n"
      "1.25 key f10\n"
      "2.000000001 button b down\n"
      "3 button a up\n"
      "4 screenshot shot.png\n"
      "5 state s.json\n"
      "6\tend\r\n";
  std::vector<ScriptEvent> ev;
  ScriptError error;
  ASSERT_TRUE(parse_script(text, ev, error)) << error.message();
  // Eleven lines less the comment and the blank one give nine events. The assertion stops the test
  // before the indexing below could run past the end.
  ASSERT_EQ(ev.size(), 9u);
  EXPECT_EQ(ev[0].kind, ScriptEvent::Kind::joystick);
  EXPECT_EQ(ev[0].x, 75);
  EXPECT_EQ(ev[0].y, 80);
  EXPECT_EQ(ev[1].at, 500'000'000);
  EXPECT_EQ(ev[1].key, "q");
  EXPECT_EQ(ev[2].key, " ");
  // The length is given because a plain C string would end at the leading NUL and compare as
  // empty.
  EXPECT_EQ(ev[3].key, std::string("\0D", 2));
  // The ninth decimal is one nanosecond, so 2.000000001 s must give 2'000'000'000 + 1 with nothing
  // rounded away.
  EXPECT_EQ(ev[4].at, 2'000'000'001);
  EXPECT_EQ(ev[4].button, 1);
  EXPECT_TRUE(ev[4].down);
  EXPECT_EQ(ev[5].button, 0);
  EXPECT_FALSE(ev[5].down);
  EXPECT_EQ(ev[6].file, "shot.png");
  EXPECT_TRUE(ev[7].is(ScriptEvent::Command::state));
  EXPECT_EQ(ev[8].kind, ScriptEvent::Kind::end);
  EXPECT_EQ(ev[8].line, 11);
}

TEST(Script, KeyNamesGiveCharactersOrNulAndScanCode) {
  struct Case {
    const char* name;
    std::string key;
  };
  // An empty key marks a refused name. Function keys run on from F1 at scan code 0x3B (';'), so F9
  // is 0x3B + 8 = 0x43, 'C'.
  const Case cases[] = {
      {"8", "8"}, {"Q", "Q"}, {"#", "#"}, {"space", " "}, {"enter", "\r"}, {"escape", "\x1b"},
      {"backspace", "\b"}, {"tab", "\t"}, {"up", std::string("\0H", 2)}, {"down", std::string("\0P", 2)},
      {"left", std::string("\0K", 2)}, {"right", std::string("\0M", 2)}, {"f1", std::string("\0;", 2)},
      {"f9", std::string("\0C", 2)}, {"f11", ""}, {"f01", ""}, {"home", ""}, {"ab", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(key_string_for(c.name), c.key) << c.name;
}

TEST(Script, MalformedLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Messages are compared whole, so rewording one in the reader means changing its row here. In
  // the backwards-time row the first line is good, yet the whole script is refused and the number
  // is 2.
  const Case cases[] = {
      {"abc key q\n", "script 1: 'abc' is not a time in seconds"},
      {"-1 key q\n", "script 1: '-1' is not a time in seconds"},
      {"1.5.2 end\n", "script 1: '1.5.2' is not a time in seconds"},
      {"1 key q\n0.5 key q\n", "script 2: time 0.5 goes backwards"},
      {"\n\n3\n", "script 3: a command must follow the time"},
      {"1 jump\n", "script 1: unknown command 'jump'"},
      {"1 key\n", "script 1: usage: SECONDS key K"},
      {"1 key home\n", "script 1: unknown key 'home'"},
      {"1 joystick 75\n", "script 1: usage: SECONDS joystick X Y"},
      {"1 joystick 75 256\n", "script 1: joystick readings must be whole numbers 0..255"},
      {"1 joystick -1 5\n", "script 1: joystick readings must be whole numbers 0..255"},
      {"1 button c down\n", "script 1: unknown button 'c' (a or b)"},
      {"1 button a pressed\n", "script 1: a button goes 'down' or 'up', not 'pressed'"},
      {"1 screenshot\n", "script 1: usage: SECONDS screenshot FILE"},
      {"1 end now\n", "script 1: usage: SECONDS end"},
      // A PC key is one character, or NUL and a scan code: NUL alone, or with 0, is none.
      {"1 key \\x00\n", "script 1: unknown key '\\x00'"},
      {"1 key \\x00\\x00\n", "script 1: unknown key '\\x00\\x00'"},
      {"1 key q#\n", "script 1: unknown key 'q#'"},
      // Quoted file names.
      {"1 screenshot \"a.png\n", "script 1: the quoted file name has no closing quote"},
      {"1 screenshot \"a\"b.png\n", "script 1: a blank must follow the closing quote of a file name"},
      {"1 screenshot \"a\\n.png\"\n", "script 1: in a quoted file name a backslash goes only before \\ or \""},
      {"1 screenshot \"\"\n", "script 1: the file name is empty"},
      {"1 screenshot \"a.png\" b.png\n", "script 1: usage: SECONDS screenshot FILE"},
      {"1 state s\x01.json\n", "script 1: the file name 's\\x01.json' holds a control character"},
      {"1 state " + std::string(5000, 'n') + "\n", "script 1: the file name is longer than 4096 bytes"},
      // What a message quotes of a word is short, and shows no raw control bytes.
      {"1 \x1b[31mred\n", "script 1: unknown command '\\x1b[31mred'"},
      {"1 " + std::string(10'000'000, 'x') + "\n", "script 1: unknown command '" + std::string(32, 'x') + "...'"},
      {"\xff\xfe key q\n", "script 1: '\\xff\\xfe' is not a time in seconds"},
  };
  for (const Case& c : cases) {
    // Keeps the ten-million-byte row out of the failure output; the parser still gets the full
    // text.
    const std::string shown = c.text.substr(0, 80);
    std::vector<ScriptEvent> ev;
    ScriptError error;
    EXPECT_FALSE(parse_script(c.text, ev, error)) << shown;
    EXPECT_EQ(error.message(), c.message) << shown;
  }
}

TEST(Script, FileNamesMayBeQuotedAndAHashInsideAWordIsPartOfIt) {
  struct Case {
    const char* line;
    const char* file;
  };
  // A hash starts a comment only at the start of a word, and a double quote opens a quoted name
  // only there too: shot#1.png and it"s.json are taken literally.
  const Case cases[] = {
      {"1 screenshot shot#1.png\n", "shot#1.png"},
      {"1 screenshot shot.png #1\n", "shot.png"},
      {"1 screenshot shot.png\t# a comment\n", "shot.png"},
      {"1 screenshot \"my shot.png\"\n", "my shot.png"},
      {"1 screenshot \"#1.png\" # the first\n", "#1.png"},
      {"1 state \"say \\\"hi\\\".json\"\n", "say \"hi\".json"},
      {"1 state \"back\\\\slash.json\"\r\n", "back\\slash.json"},
      {"1 state it\"s.json\n", "it\"s.json"},
      {"1 state caf\xc3\xa9.json\n", "caf\xc3\xa9.json"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptEvent> ev;
    ScriptError error;
    ASSERT_TRUE(parse_script(c.line, ev, error)) << c.line << error.message();
    ASSERT_EQ(ev.size(), 1u) << c.line;
    EXPECT_EQ(ev[0].file, c.file) << c.line;
    // Written back, the line reads as the same name.
    std::vector<ScriptEvent> back;
    // The writer has to quote where needed: my shot.png written bare would read as two words and
    // be refused.
    ASSERT_TRUE(parse_script(format_script_line(ev[0]), back, error)) << format_script_line(ev[0]) << error.message();
    EXPECT_EQ(back.at(0).file, c.file) << format_script_line(ev[0]);
  }
  // A key may still be a double quote, as a recording writes it.
  std::vector<ScriptEvent> ev;
  ScriptError error;
  // Quoting applies to file names only, so a lone double quote here is the key itself, not an
  // unclosed name.
  ASSERT_TRUE(parse_script("1 key \"\n", ev, error)) << error.message();
  EXPECT_EQ(ev.at(0).key, "\"");
}

TEST(Script, TimesOfDayAreHoursMinutesSecondsAndAFraction) {
  Nanos t = 0;
  EXPECT_TRUE(parse_time_of_day("12:00:00", t));
  EXPECT_EQ(t, 43'200 * MachineTime::second);
  EXPECT_TRUE(parse_time_of_day("23:59:59.99", t));
  // 23 * 3600 + 59 * 60 + 59 = 86'399 s, and .99 adds 990'000'000 ns: the fraction is scaled by
  // its digits, not read as a count.
  EXPECT_EQ(t, 86'399'990'000'000);
  EXPECT_TRUE(parse_time_of_day("12:00:00.5", t));
  EXPECT_EQ(t, 43'200'500'000'000);
  // The first three are each one past a field's highest value; the rest break the fixed two-digit,
  // colon-separated form.
  for (const char* bad : {"24:00:00", "12:60:00", "12:00:60", "1:00:00", "12-00-00", ""})
    EXPECT_FALSE(parse_time_of_day(bad, t)) << bad;
}

}  // namespace
}  // namespace qolt
