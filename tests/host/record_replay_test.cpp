// Recording a session and replaying it: the script lines a recording writes and reads back,
// the recording file, the command line, and a session played in the window (under SDL's dummy
// drivers, driven by synthetic events and a virtual gamepad) replayed headless bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "game/game.hpp"
#include "game/state_json.hpp"
#include "host/headless/png_writer.hpp"
#include "host/headless/script.hpp"
#include "host/recording.hpp"
#include "platform/errors.hpp"
#include "platform/machine_time.hpp"
#include "support/test_host.hpp"
#if QOLT_HAVE_SDL
#include <SDL.h>

#include "support/window_host.hpp"
#include "support/sdl_events.hpp"
#endif

namespace qolt {
namespace {

using testing::read_file;
namespace fs = std::filesystem;

constexpr Nanos second = MachineTime::second;


std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    out.push_back(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    pos = nl == std::string::npos ? text.size() : nl + 1;
  }
  return out;
}

ScriptEvent read_back(const std::string& line) {
  std::vector<ScriptEvent> ev;
  ScriptError error;
  EXPECT_TRUE(parse_script(line, ev, error)) << line << error.message();
  EXPECT_EQ(ev.size(), 1u) << line;
  return ev.empty() ? ScriptEvent{} : ev[0];
}

// --- The script lines of a recording ---

TEST(RecordingScript, EveryKeyTheWindowCanGiveIsWrittenSoThatItReadsBack) {
  // The PC's key strings: any one character but NUL, or NUL and any scan code but 0.
  std::vector<std::string> keys;
  for (int c = 1; c < 256; ++c) keys.push_back(std::string(1, static_cast<char>(c)));
  for (int c = 1; c < 256; ++c) keys.push_back(std::string{'\0', static_cast<char>(c)});
  for (const std::string& key : keys) {
    const std::string word = key_word_for(key);
    ASSERT_EQ(key_string_for(word), key) << word;
    ScriptEvent ev;
    ev.kind = ScriptEvent::Kind::key;
    ev.at = 7 * second + 5;
    ev.key = key;
    const ScriptEvent back = read_back(format_script_line(ev));
    EXPECT_EQ(back.kind, ScriptEvent::Kind::key) << word;
    EXPECT_EQ(back.key, key) << word;
    EXPECT_EQ(back.at, ev.at) << word;
  }

  // Readable where it can be; '#' would start a comment.
  struct Case {
    std::string key, word;
  };
  const Case cases[] = {
      {"q", "q"},          {"\\", "\\"},           {"#", "\\x23"},         {" ", "space"},
      {"\r", "enter"},     {"\x1b", "escape"},     {"\t", "tab"},          {std::string("\0H", 2), "up"},
      {std::string("\0D", 2), "f10"},               {std::string("\0\x47", 2), "\\x00\\x47"},
      {"\x82", "\\x82"},   {"\x7f", "\\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_word_for(c.key), c.word) << c.word;

  // Escapes are one character or NUL and a scan code, in either case of hex digit.
  EXPECT_EQ(key_string_for("\\x00\\x4b"), std::string("\0K", 2));
  EXPECT_EQ(key_string_for("\\xE9"), "\xe9");
  // A lone NUL, or NUL and scan code 0, is no key the PC's keyboard gives.
  for (const char* bad : {"\\x41\\x42", "\\x00\\x48\\x00", "\\x4", "\\xg0", "/x41", "\\X41", "\\x41x", "\\x00",
                          "\\x00\\x00"})
    EXPECT_EQ(key_string_for(bad), "") << bad;
}

TEST(RecordingScript, LinesReadBackAsTheSameEventsToTheNanosecondAndTheSpeedToTheBit) {
  const Nanos times[] = {0, 1, 999'999'999, 1'000'000'000, 300 * second + 123'456'789, 8'999'999'999 * second};
  for (Nanos at : times) {
    ScriptEvent joystick(InputEvent::stick(0, 255));
    joystick.at = at;
    ScriptEvent button(InputEvent::button_change(1, true));
    button.at = at;
    ScriptEvent end;
    end.kind = ScriptEvent::Kind::end;
    end.at = at;
    for (const ScriptEvent& ev : {joystick, button, end}) {
      const std::string line = format_script_line(ev);
      const ScriptEvent back = read_back(line);
      EXPECT_EQ(back.at, at) << line;
      EXPECT_EQ(back.kind, ev.kind) << line;
      EXPECT_EQ(back.x, ev.x) << line;
      EXPECT_EQ(back.y, ev.y) << line;
      EXPECT_EQ(back.button, ev.button) << line;
      EXPECT_EQ(back.down, ev.down) << line;
    }
  }
  ScriptEvent up(InputEvent::button_change(0, false));
  up.at = 2 * second + 50'000'000;
  EXPECT_EQ(format_script_line(up), "2.050000000 button a up\n");

  // The first line: the start to the nanosecond and the speed's every bit.
  struct Machine {
    Nanos start;
    double speed;
    const char* line;
  };
  const Machine machines[] = {
      {0, 1.0, "0.000000000 machine 00:00:00.000000000 1\n"},
      {MachineTime::day - 1, 1000.0, "0.000000000 machine 23:59:59.999999999 1000\n"},
      {12 * 3600 * second + 5, 1.3, "0.000000000 machine 12:00:00.000000005 1.3\n"},
      {45'296'789'012'345, 1.0 / 3.0, "0.000000000 machine 12:34:56.789012345 0.33333333333333331\n"},
      {1, 0.01, "0.000000000 machine 00:00:00.000000001 0.01\n"},
      {7, 1.0000000000000002, "0.000000000 machine 00:00:00.000000007 1.0000000000000002\n"},
  };
  for (const Machine& m : machines) {
    ScriptEvent ev;
    ev.command = ScriptEvent::Command::machine;
    ev.start_time_of_day = m.start;
    ev.speed = m.speed;
    const std::string line = format_script_line(ev);
    EXPECT_EQ(line, m.line);
    const ScriptEvent back = read_back(line);
    EXPECT_TRUE(back.is(ScriptEvent::Command::machine)) << line;
    EXPECT_EQ(back.start_time_of_day, m.start) << line;
    EXPECT_EQ(back.speed, m.speed) << line;
  }
}

TEST(RecordingScript, TheMachineLineComesFirstAtTimeZeroWithAGoodTimeAndSpeed) {
  struct Case {
    const char* text;
    const char* message;  // nullptr: read
  };
  const Case cases[] = {
      {"# made by hand\n\n0 machine 08:30:00 2\n1 key q\n", nullptr},
      {"0.000 machine 08:30:00.25 0.5\n", nullptr},
      {"0 key q\n0 machine 08:30:00 1\n", "script 2: 'machine' goes only on the first line, at time 0"},
      {"0 machine 08:30:00 1\n0 machine 08:30:00 1\n", "script 2: 'machine' goes only on the first line, at time 0"},
      {"0.000000001 machine 08:30:00 1\n", "script 1: 'machine' goes only on the first line, at time 0"},
      {"0 machine 08:30:00\n", "script 1: usage: SECONDS machine HH:MM:SS[.fraction] SPEED"},
      {"0 machine 08:30:00.1234 1\n", nullptr},
      {"0 machine 24:00:00 1\n", "script 1: '24:00:00' is not a time of day HH:MM:SS[.fraction] (1 to 9 decimals)"},
      {"0 machine 08:30:00. 1\n", "script 1: '08:30:00.' is not a time of day HH:MM:SS[.fraction] (1 to 9 decimals)"},
      {"0 machine 08:30:00 0x1p-3\n", "script 1: the speed must be a factor from 0.01 to 1000, not '0x1p-3'"},
      {"0 machine 08:30:00 \x1b[2J\n", "script 1: the speed must be a factor from 0.01 to 1000, not '\\x1b[2J'"},
      {"0 machine 08:30:00 0.001\n", "script 1: the speed must be a factor from 0.01 to 1000, not '0.001'"},
      {"0 machine 08:30:00 1e4\n", "script 1: the speed must be a factor from 0.01 to 1000, not '1e4'"},
      {"0 machine 08:30:00 nan\n", "script 1: the speed must be a factor from 0.01 to 1000, not 'nan'"},
      {"0 machine 08:30:00 2x\n", "script 1: the speed must be a factor from 0.01 to 1000, not '2x'"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptEvent> ev;
    ScriptError error;
    const bool ok = parse_script(c.text, ev, error);
    if (!c.message) {
      EXPECT_TRUE(ok) << c.text << error.message();
      ASSERT_FALSE(ev.empty()) << c.text;
      EXPECT_TRUE(ev[0].is(ScriptEvent::Command::machine)) << c.text;
    } else {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(error.message(), c.message) << c.text;
    }
  }

  // Times of day to the nanosecond, and any number of decimals from 1 to 9 between.
  Nanos t = 0;
  EXPECT_TRUE(parse_time_of_day("23:59:59.999999999", t));
  EXPECT_EQ(t, MachineTime::day - 1);
  EXPECT_TRUE(parse_time_of_day("00:00:00.000000001", t));
  EXPECT_EQ(t, 1);
  EXPECT_TRUE(parse_time_of_day("00:00:00.123", t));
  EXPECT_EQ(t, 123'000'000);
  for (const char* bad : {"12:00:00.1234567890", "12:00:00.12345678x", "12:00:00,123456789", "24:00:00.000000000",
                          "12:00:00.", "12:00:00.-1", " 12:00:00"})
    EXPECT_FALSE(parse_time_of_day(bad, t)) << bad;
}

// The page's download: the recording so far, ended at the moment shown, while the recording
// itself goes on; a recording that has its end is offered as it is.
TEST(RecordingScript, TheDownloadEndsAtTheMomentShownAndTheRecordingGoesOn) {
  TextRecorder r;
  r.start(12 * 3600 * MachineTime::second, 1.0);
  InputEvent k = InputEvent::key_press("2");
  k.at = 1'500'000'000;
  r.record(k);
  const std::string offered = r.ended_at(2'250'000'000);
  EXPECT_EQ(offered, r.text() + "2.250000000 end\n");
  std::vector<ScriptEvent> ev;
  ScriptError error;
  ASSERT_TRUE(parse_script(offered, ev, error)) << error.message();
  EXPECT_TRUE(ev.back().is_input(InputEvent::Kind::end));
  EXPECT_EQ(ev.back().at, 2'250'000'000);
  k.at = 3'000'000'000;
  r.record(k);  // goes on after the download
  EXPECT_EQ(r.text().find(" end"), std::string::npos);
  r.end_session(4'000'000'000);
  EXPECT_EQ(r.ended_at(5'000'000'000), r.text());
}

TEST(RecordingScript, ACutLastLineOfARecordingIsLeftOutButAHandWrittenScriptIsReadToItsEnd) {
  const std::string head = "0.000000000 machine 12:00:00.000000000 1\n1.500000000 key q\n";
  struct Case {
    std::string text;
    std::size_t events;   // read, when ok
    const char* message;  // nullptr: read
  };
  const Case cases[] = {
      {head, 2, nullptr},
      {head + "2.000000000 joys", 2, nullptr},
      {head + "2.000000000 joystick 12", 2, nullptr},  // cut from "128": would read as 12
      {head + "2.0000", 2, nullptr},                     // cut in the time
      {head + "2.000000000 end\n", 3, nullptr},
      {head + "2.000000000 joys\n", 0, "script 3: unknown command 'joys'"},  // whole, and wrong
      {"1 key q\n2 joys", 0, "script 2: unknown command 'joys'"},
      {"1 key q\n2 key w", 2, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<ScriptEvent> ev;
    ScriptError error;
    const bool ok = parse_script(c.text, ev, error);
    if (!c.message) {
      EXPECT_TRUE(ok) << c.text << error.message();
      EXPECT_EQ(ev.size(), c.events) << c.text;
    } else {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(error.message(), c.message) << c.text;
    }
  }
}

// --- The recording file ---

TEST(RecordingFile, IsWrittenAsItGoesAndEndsExactlyOnce) {
  const testing::TempDir folder("record-file");
  const fs::path& dir = folder.path();
  const std::string path = (dir / "r.txt").string();
  {
    // Ended by the window's closing: nothing more after its end line.
    FileRecorder rec;
    std::string error;
    ASSERT_TRUE(rec.open(path, &error)) << error;
    ASSERT_TRUE(rec.begin(12 * 3600 * second, 2.0, &error)) << error;
    ScriptEvent key(InputEvent::key_press("#"));
    key.at = 3 * second;
    rec.record(key);
    // On disk at once, without closing: a crash leaves every line so far.
    EXPECT_EQ(read_file(path), "0.000000000 machine 12:00:00.000000000 2\n3.000000000 key \\x23\n");
    ScriptEvent end;
    end.kind = ScriptEvent::Kind::end;
    end.at = 4 * second;
    rec.record(end);
    ScriptEvent late(InputEvent::stick(1, 2));
    late.at = 5 * second;
    rec.record(late);
    EXPECT_TRUE(rec.finish(9 * second, &error)) << error;
    EXPECT_EQ(split_lines(read_file(path)).back(), "4.000000000 end");
    EXPECT_EQ(split_lines(read_file(path)).size(), 3u);
  }
  {
    // Ended by the game itself at machine time `last`: the end line stands just after it, so
    // the replay runs on to the game's own end.
    FileRecorder rec;
    std::string error;
    ASSERT_TRUE(rec.open(path, &error)) << error;
    ASSERT_TRUE(rec.begin(0, 1.0, &error)) << error;
    EXPECT_TRUE(rec.finish(6 * second, &error)) << error;
    EXPECT_EQ(read_file(path), "0.000000000 machine 00:00:00.000000000 1\n6.000000001 end\n");
  }
  {
    // The browser's recording, in memory, ends alike.
    TextRecorder rec;
    rec.start(1, 0.5);
    ScriptEvent b(InputEvent::button_change(0, true));
    b.at = 2;
    rec.record(b);
    rec.end_session(3);
    rec.end_session(4);
    EXPECT_EQ(rec.text(),
              "0.000000000 machine 00:00:00.000000001 0.5\n0.000000002 button a down\n0.000000004 end\n");
  }
}

// A rewind takes the lines after its moment back out of the file; a load starts the file over
// from the state, kept beside it; the browser's recording in memory does the same.
TEST(RecordingFile, ARewindTakesLinesBackAndALoadStartsOverFromTheState) {
  const testing::TempDir folder("record-rewind");
  const std::string path = (folder / "r.txt").string();
  auto event_at = [](Nanos at, InputEvent e) {
    e.at = at;
    return e;
  };
  FileRecorder rec;
  TextRecorder text;
  std::string error;
  ASSERT_TRUE(rec.open(path, &error)) << error;
  ASSERT_TRUE(rec.begin(0, 1.0, &error)) << error;
  text.start(0, 1.0);
  for (InputRecorder* r : {static_cast<InputRecorder*>(&rec), static_cast<InputRecorder*>(&text)}) {
    r->record(event_at(1 * second, InputEvent::key_press("a")));
    r->record(event_at(2 * second, InputEvent::key_press("b")));
    r->record(event_at(3 * second, InputEvent::key_press("c")));
    r->take_back_after(2 * second);  // the moment of "b" stays: it came before the rewind's moment
    r->record(event_at(2 * second + 5, InputEvent::key_press("d")));
  }
  const std::string after_rewind =
      "0.000000000 machine 00:00:00.000000000 1\n1.000000000 key a\n2.000000000 key b\n2.000000005 key d\n";
  EXPECT_EQ(read_file(path), after_rewind);
  EXPECT_EQ(text.text(), after_rewind);

  for (InputRecorder* r : {static_cast<InputRecorder*>(&rec), static_cast<InputRecorder*>(&text)}) {
    r->start_from_state("STATE BYTES", 3600 * second, 2.0);
    r->record(event_at(7 * second, InputEvent::key_press("e")));
  }
  EXPECT_EQ(read_file(path), "0.000000000 machine 01:00:00.000000000 2\n0.000000000 from r.txt-from.qsave\n7.000000000 key e\n");
  EXPECT_EQ(read_file(path + "-from.qsave"), "STATE BYTES");
  EXPECT_EQ(text.text(), std::string("0.000000000 machine 01:00:00.000000000 2\n0.000000000 from ") + TextRecorder::state_name +
                             "\n7.000000000 key e\n");
  EXPECT_EQ(text.state(), "STATE BYTES");
  EXPECT_TRUE(rec.finish(8 * second, &error)) << error;
}

// A load whose state cannot be kept beside the recording (a folder stands at its name): the
// recording names it all the same and ends there, so that its replay refuses instead of playing
// another game from start-up, and the session's end says it failed.
TEST(RecordingFile, AStateThatCannotBeKeptEndsTheRecordingAndItsReplayRefuses) {
  const testing::TempDir folder("record-no-state");
  const std::string path = (folder / "r.txt").string();
  fs::create_directory(path + "-from.qsave");
  FileRecorder rec;
  std::string error;
  ASSERT_TRUE(rec.open(path, &error)) << error;
  ASSERT_TRUE(rec.begin(0, 1.0, &error)) << error;
  InputEvent before = InputEvent::key_press("a");
  before.at = second;
  rec.record(before);
  ::testing::internal::CaptureStderr();
  rec.start_from_state("STATE BYTES", 3600 * second, 2.0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the recording cannot be replayed"), std::string::npos) << said;
  InputEvent after = InputEvent::key_press("e");
  after.at = 7 * second;
  rec.record(after);
  EXPECT_FALSE(rec.finish(8 * second, &error));
  EXPECT_NE(error.find("cannot save"), std::string::npos) << error;
  EXPECT_NE(error.find("the recording cannot be replayed"), std::string::npos) << error;
  EXPECT_EQ(read_file(path), "0.000000000 machine 01:00:00.000000000 2\n0.000000000 from r.txt-from.qsave\n");
  EXPECT_TRUE(fs::is_directory(path + "-from.qsave"));  // left as it was
  // Replayed, it refuses: the state it starts from is not there.
  const std::string cmd = "cd '" + folder.path().string() + "' && '" + QOLT_BINARY + "' --headless --script r.txt 2> err.txt";
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 2);
  EXPECT_NE(read_file(folder / "err.txt").find("cannot load"), std::string::npos) << read_file(folder / "err.txt");
}

// What a recording does to the file it is given: nothing, until its session begins.
TEST(RecordingFile, ChangesNothingOfAFileThatIsThereUntilTheSessionBegins) {
  const testing::TempDir folder("record-keep");
  const fs::path precious = folder / "precious.txt";
  const fs::path link = folder / "link.txt";
  const fs::path fresh = folder / "fresh.txt";
  struct Case {
    const char* what;
    fs::path path;
    bool begins;         // the session begins (the window opened)
    bool file_after;     // a file is at `path` afterwards
    bool precious_kept;  // precious.txt still holds what it held
  };
  const Case cases[] = {
      {"a new file, no session", fresh, false, false, true},
      {"a new file, a session", fresh, true, true, true},
      {"a file that is there, no session", precious, false, true, true},
      {"a file that is there, a session", precious, true, true, false},
      {"a link to a file that is there, no session", link, false, true, true},
      {"a link to a file that is there, a session", link, true, true, false},
  };
  for (const Case& c : cases) {
    fs::remove(fresh);
    { std::ofstream(precious) << "twenty minutes of play\n"; }
    fs::remove(link);
    fs::create_symlink(precious, link);
    FileRecorder rec;
    std::string error;
    ASSERT_TRUE(rec.open(c.path.string(), &error)) << c.what << ": " << error;
    if (c.begins) {
      ASSERT_TRUE(rec.begin(0, 1.0, &error)) << c.what << ": " << error;
      EXPECT_TRUE(rec.finish(second, &error)) << c.what << ": " << error;
      EXPECT_EQ(read_file(c.path), "0.000000000 machine 00:00:00.000000000 1\n1.000000001 end\n") << c.what;
    } else {
      rec.discard();
    }
    EXPECT_EQ(fs::exists(c.path), c.file_after) << c.what;
    EXPECT_EQ(read_file(precious) == "twenty minutes of play\n", c.precious_kept) << c.what;
  }
}

TEST(RecordingFile, AFileThatCannotTakeTheFirstLineIsToldWhenTheSessionBegins) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  FileRecorder rec;
  std::string error;
  ASSERT_TRUE(rec.open("/dev/full", &error)) << error;
  EXPECT_FALSE(rec.begin(0, 1.0, &error));
  EXPECT_EQ(error, "cannot write the recording /dev/full: No space left on device");
  EXPECT_FALSE(rec.finish(second, &error));
  EXPECT_EQ(error, "cannot write the recording /dev/full: No space left on device");
}

TEST(RecordingFile, WhatCannotBeOpenedIsToldAtOnce) {
  const testing::TempDir folder("record-open");
  fs::create_directory(folder / "a-folder");
  ASSERT_EQ(::mkfifo((folder / "a-fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {(folder / "missing" / "r.txt").string(), ": No such file or directory"},
      {(folder / "a-folder").string(), ": Is a directory"},
      // A FIFO nobody reads would block the program before the window opened.
      {(folder / "a-fifo").string(), ": No such device or address"},
  };
  for (const Case& c : cases) {
    FileRecorder rec;
    std::string error;
    EXPECT_FALSE(rec.open(c.path, &error)) << c.path;
    EXPECT_EQ(error, "cannot create the recording " + c.path + c.message);
  }
  EXPECT_TRUE(fs::is_directory(folder / "a-folder"));
}

// --- The command line ---

struct ProgramRun {
  int status = -1;
  std::string err;
};

// Runs the real program with `args` in `dir`, with no display it can use.
ProgramRun run_program_in(const fs::path& dir, const std::string& args) {
  const std::string cmd = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=no-such-display '" + std::string(QOLT_BINARY) +
                          "' " + args + " > /dev/null 2> stderr.txt";
  const int rc = std::system(cmd.c_str());
  ProgramRun r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.err = read_file(dir / "stderr.txt");
  return r;
}

TEST(RecordingCommandLine, AReplayRunsOnTheRecordedMachineAndRefusesAnotherOne) {
  // The machine line sets what --start-time and --speed would.
  const std::string events = "0 joystick 75 75\n4.5 key space\n6 state s.json\n6 end\n";
  const testing::HeadlessRun recorded =
      testing::run_headless("0 machine 23:59:59.50 2\n" + events, "--trace t.jsonl", "machine");
  const testing::HeadlessRun given = testing::run_headless(events, "--start-time 23:59:59.50 --speed 2 --trace t.jsonl", "given");
  const testing::HeadlessRun plain = testing::run_headless(events, "--trace t.jsonl", "plain");
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(recorded.file("s.json"), given.file("s.json"));
  EXPECT_EQ(recorded.file("t.jsonl"), given.file("t.jsonl"));
  EXPECT_NE(recorded.file("s.json"), plain.file("s.json"));

  for (const char* extra : {"--speed 2", "--start-time 23:59:59.50", "--speed 1"}) {
    const testing::HeadlessRun both = testing::run_headless("0 machine 23:59:59.50 2\n" + events, extra, "both");
    EXPECT_EQ(both.status, 2) << extra;
    EXPECT_EQ(both.err,
              "qolt: script.txt sets the start time and the speed itself (its 'machine' line); leave out --start-time and "
              "--speed\n")
        << extra;
    EXPECT_FALSE(fs::exists(both.dir / "s.json")) << extra;
  }
}

TEST(RecordingCommandLine, ARecordingThatCannotBeMadeIsToldBeforeAnyWindow) {
  const testing::TempDir folder("record-cli");
  const fs::path& dir = folder.path();
  ProgramRun r;
#if QOLT_HAVE_SDL
  r = run_program_in(dir, "--record no-such-folder/session.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "qolt: cannot create the recording no-such-folder/session.txt: No such file or directory\n");
#endif
  r = run_program_in(dir, "--headless --script s.txt --record session.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find("qolt: --record excludes --headless\n"), 0u) << r.err;
  r = run_program_in(dir, "--record");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find("qolt: --record: 1 required FILE missing\n"), 0u) << r.err;
#if QOLT_HAVE_SDL
  // No window, no session: the recording is not left behind, and a file that was there, or
  // that a link leads to, keeps what it held.
  { std::ofstream(dir / "precious.txt") << "a recording of an hour\n"; }
  fs::create_symlink(dir / "precious.txt", dir / "link.txt");
  for (const char* name : {"session.txt", "precious.txt", "link.txt"}) {
    r = run_program_in(dir, std::string("--record ") + name);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err.find("qolt: cannot open a window ("), 0u) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "session.txt"));
  EXPECT_EQ(read_file(dir / "precious.txt"), "a recording of an hour\n");
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
#endif
}

#if QOLT_HAVE_SDL
TEST(RecordingCommandLine, ARecordingThatFailsAtItsFirstLineEndsTheSessionAtOnce) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const testing::TempDir folder("record-full");
  // A window that opens (SDL's dummy drivers) and a session that would never end by itself:
  // only the failed first line ends it, at once.
  const std::string cmd = "cd '" + folder.path().string() +
                          "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 '" + std::string(QOLT_BINARY) +
                          "' --record /dev/full > /dev/null 2> stderr.txt";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 2);
  EXPECT_EQ(read_file(folder / "stderr.txt"), "qolt: cannot write the recording /dev/full: No space left on device\n");
}
#endif

// --- A session in the window, replayed headless ---

#if QOLT_HAVE_SDL

using testing::push_key;
using testing::push_text;
using testing::type_key;

// Plays the session in the window: at chosen machine times it makes the player's input (SDL
// events, a virtual gamepad) before the window host's next pass takes it in, and it writes the
// trace as the headless runner does. Times are counted from the start of a stage: the program's
// start, or the n-th world update (the menu's first, play's first), so that the session follows
// the game whatever the costs of its operations.
class SessionDriver final : private TracePointObserver {
 public:
  struct Action {
    int stage;
    Nanos after;  // machine time after the stage began
    std::function<void()> act;
  };

  SessionDriver(testing::WindowHost& window, std::vector<int> stage_updates, std::vector<Action> actions)
      : window_(window), stage_updates_(std::move(stage_updates)), actions_(std::move(actions)) {
    stage_start_.assign(stage_updates_.size() + 1, -1);
    stage_start_[0] = 0;
  }

  int run(Session& session) {
    session.set_trace_observer(this);
    const int status = window_.run(session, [this](Session& s) {
      const Nanos now = s.now();
      while (next_ < actions_.size()) {
        const Action& a = actions_[next_];
        const Nanos began = stage_start_[static_cast<std::size_t>(a.stage)];
        if (began < 0 || now < began + a.after) break;
        a.act();
        ++next_;
      }
      // A session that lost its way still ends.
      if (now > 60 * second && !gave_up_) {
        gave_up_ = true;
        ADD_FAILURE() << "the session did not reach its end; next action " << next_;
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
      }
    });
    session.set_trace_observer(nullptr);
    return status;
  }

  std::string trace;
  std::size_t actions_done() const { return next_; }

 private:
  bool at_trace_point(const Game& game) override {
    ++updates_;
    for (std::size_t i = 0; i < stage_updates_.size(); ++i) {
      if (stage_updates_[i] == updates_) stage_start_[i + 1] = game.pc.time().now();
    }
    trace += state_json(game, false) + "\n";
    return true;
  }

  testing::WindowHost& window_;
  std::vector<int> stage_updates_;
  std::vector<Nanos> stage_start_;
  std::vector<Action> actions_;
  std::size_t next_ = 0;
  int updates_ = 0;
  bool gave_up_ = false;
};

TEST(RecordReplay, ASessionInTheWindowReplaysHeadlessBitForBit) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const testing::TempDir folder("record-session");
  const fs::path& dir = folder.path();
  const std::string recording = (dir / "session.txt").string();

  FileRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(recording, &error)) << error;
  SdlOptions options;
  options.mute = true;
  options.recorder = &recorder;
  std::unique_ptr<testing::WindowHost> window = testing::WindowHost::open(options, &error);
  ASSERT_TRUE(window) << error;

  constexpr Nanos ms = 1'000'000;
  SDL_Joystick* pad = nullptr;
  int pad_index = -1;
  const auto axis = [&pad](SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(pad, a, v); };
  const auto button = [&pad](SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(pad, b, down ? 1 : 0);
  };
  // Stage 1 is the menu (its first world update), stage 2 play (the fourth: the menu's second,
  // the phase's start, then the main loop's first).
  std::vector<SessionDriver::Action> actions = {
      {0, 100 * ms,
       [&] {
         testing::attach_virtual_pad(pad_index, pad);
       }},
      // The menu: down to game B and back up with keys, chosen with the keyboard's button A.
      {1, 250 * ms, [] { type_key(SDLK_2, SDL_SCANCODE_2, "2"); }},
      {1, 450 * ms, [] { type_key(SDLK_8, SDL_SCANCODE_8, "8"); }},
      {1, 650 * ms, [] { push_key(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL); }},
      {1, 760 * ms, [] { push_key(SDL_KEYUP, SDLK_LCTRL, SDL_SCANCODE_LCTRL); }},
      // Play: walk right on the pad, jump with its south button, walk left slower; then the
      // keyboard stick runs right and jumps; keys the game ignores go in between.
      {2, 200 * ms, [&] { axis(SDL_CONTROLLER_AXIS_LEFTX, 32767); }},
      {2, 600 * ms, [&] { button(SDL_CONTROLLER_BUTTON_A, true); }},
      {2, 750 * ms, [&] { button(SDL_CONTROLLER_BUTTON_A, false); }},
      {2, 900 * ms, [&] { axis(SDL_CONTROLLER_AXIS_LEFTX, -20000); }},
      {2, 1200 * ms,
       [&] {
         axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
         push_key(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT);
       }},
      {2, 1250 * ms,
       [] {
         type_key(0xE9, SDL_SCANCODE_2, "\xc3\xa9");  // é on a French keyboard
         type_key(SDLK_HASH, SDL_SCANCODE_3, "#");
         push_key(SDL_KEYDOWN, SDLK_HOME, SDL_SCANCODE_HOME);
       }},
      {2, 1400 * ms, [] { push_key(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL); }},
      {2, 1600 * ms,
       [] {
         // With the run button held, X jumps: the jump button's key, typed neither as a key nor
         // by the text that follows.
         push_key(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LCTRL);
         push_text("x");
       }},
      {2, 1750 * ms,
       [] {
         push_key(SDL_KEYUP, SDLK_x, SDL_SCANCODE_X, KMOD_LCTRL);
         push_key(SDL_KEYUP, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
         push_key(SDL_KEYUP, SDLK_RIGHT, SDL_SCANCODE_RIGHT);
       }},
      {2, 2000 * ms,
       [&] {
         SDL_Event e{};
         e.type = SDL_WINDOWEVENT;
         e.window.event = SDL_WINDOWEVENT_CLOSE;
         e.window.windowID = window->window().id();
         SDL_PushEvent(&e);
       }},
  };
  const std::size_t action_count = actions.size();
  SessionDriver driver(*window, {1, 4}, std::move(actions));

  // Just before midnight, so that the clock's turn cuts the title's last pause short; an odd
  // speed whose decimal form is not exact.
  PcConfig config;
  config.start_time_of_day = MachineTime::day - 1 * second - 12'345'679;
  config.speed = 1.3;
  ASSERT_TRUE(recorder.begin(config.start_time_of_day, config.speed, &error)) << error;
  Session session(config, RealtimeHost::session_options());
  const Pc& pc = session.pc();
  const Game& game = session.game();
  EXPECT_EQ(driver.run(session), 0);
  EXPECT_EQ(driver.actions_done(), action_count);
  const Nanos ended = session.now();
  ASSERT_TRUE(recorder.finish(ended, &error)) << error;
  ASSERT_TRUE(write_indexed_png((dir / "recorded.png").string(), pc.screen().snapshot(), &error)) << error;
  const std::string recorded_state = state_json(game, true) + "\n";
  EXPECT_GT(game.world_updates, 20u);  // it got into play
  if (pad) SDL_JoystickClose(pad);
  if (pad_index >= 0) SDL_JoystickDetachVirtual(pad_index);
  window.reset();

  // The recording: the machine first, every kind of input, the window's closing last.
  const std::string text = read_file(recording);
  const std::vector<std::string> lines = split_lines(text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "0.000000000 machine 23:59:58.987654321 1.3");
  ScriptEvent last;
  last.kind = ScriptEvent::Kind::end;
  last.at = ended;
  EXPECT_EQ(lines.back() + "\n", format_script_line(last));
  for (const char* expected : {" key 2", " key 8", " key \\x82", " key \\x23", " key \\x00\\x47",
                               " joystick 255 ", " button a down", " button b down", " button b up"}) {
    bool found = false;
    for (const std::string& l : lines) found = found || l.find(expected) != std::string::npos;
    EXPECT_TRUE(found) << "no '" << expected << "' in\n" << text;
  }
  std::size_t x_keys = 0;
  for (const std::string& l : lines) x_keys += l.find(" key x") != std::string::npos;
  EXPECT_EQ(x_keys, 0u);  // X is the jump button's: neither its key nor its text is typed

  // Replayed with a screenshot and a state at the very instant the window closed.
  std::string replay = text.substr(0, text.size() - lines.back().size() - 1);
  const std::string at = lines.back().substr(0, lines.back().find(' '));
  replay += at + " screenshot replayed.png\n" + at + " state replayed.json\n" + lines.back() + "\n";
  const testing::HeadlessRun run = testing::run_headless(replay, "--trace trace.jsonl", "replay");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.file("replayed.png") == read_file(dir / "recorded.png")) << "the screens differ";
  EXPECT_EQ(run.file("replayed.json"), recorded_state);
  EXPECT_TRUE(run.file("trace.jsonl") == driver.trace) << "the traces differ";
  EXPECT_EQ(std::count(driver.trace.begin(), driver.trace.end(), '\n'), static_cast<long>(game.world_updates));

  // Cut in the middle of a line, as by a crash while writing it: the replay goes as far as the
  // last whole line, exactly as the session went.
  const std::size_t cut = text.find('\n', text.size() / 2) + 12;
  const testing::HeadlessRun part = testing::run_headless(text.substr(0, cut), "--trace trace.jsonl", "cut");
  ASSERT_EQ(part.status, 0) << part.err;
  const std::string part_trace = part.file("trace.jsonl");
  EXPECT_GT(part_trace.size(), 0u);
  EXPECT_LT(part_trace.size(), driver.trace.size());
  EXPECT_EQ(driver.trace.compare(0, part_trace.size(), part_trace), 0) << "the cut replay went otherwise";
}

#endif

}  // namespace
}  // namespace qolt
