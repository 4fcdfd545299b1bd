// Save states: a run saved at a moment and a second run loaded from that file end the same way
// (trace from the moment on, screenshot, state, sound); the file's bytes survive a load and a
// save again; damaged, cut, foreign, newer and crafted files are refused with a message naming
// the file, and a save never leaves a half-written file in place of the last one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/wav_writer.hpp"
#include "host/state_file.hpp"
#include "support/restoring_run.hpp"
#include "support/test_host.hpp"

namespace qolt::testing {
namespace {

namespace fs = std::filesystem;

// Start-up, the menu, game A: walking, jumps under the platforms while the enemies come out.
const char* play_script =
    "0 joystick 128 128\n"
    "7 key space\n"
    "9.5 joystick 200 128\n"
    "10 button a down\n"
    "10.2 button a up\n"
    "12 joystick 128 128\n"
    "13 button a down\n"
    "13.1 button a up\n"
    "14 joystick 40 128\n"
    "16 button a down\n"
    "16.3 button a up\n"
    "18 joystick 230 128\n"
    "19 button a down\n"
    "19.4 button a up\n"
    "22 joystick 128 128\n"
    "24 screenshot end.png\n"
    "24 state end.json\n"
    "24 end\n";

std::vector<std::string> trace_from(const std::vector<std::string>& lines, double t) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (json_number(l, "t") >= t) out.push_back(l);
  return out;
}

TEST(SaveState, ARunLoadedFromASaveEndsAsTheRunThatSavedIt) {
  for (const double moment : {0.3, 6.0, 9.75, 10.1, 16.15, 21.0}) {
    SCOPED_TRACE("saved at " + std::to_string(moment));
    char save_line[64];
    std::snprintf(save_line, sizeof save_line, "%.2f save moment.qsave\n", moment);
    // The save line goes in its place in time; the loaded run skips everything up to it.
    std::string script;
    bool placed = false;
    for (std::size_t at = 0; at < std::strlen(play_script);) {
      const std::size_t nl = std::strchr(play_script + at, '\n') - play_script;
      const std::string line(play_script + at, nl + 1 - at);
      if (!placed && std::strtod(line.c_str(), nullptr) > moment) script += save_line, placed = true;
      script += line;
      at = nl + 1;
    }
    const HeadlessRun saved = run_headless(script, "--trace trace.jsonl --audio sound.wav", "save");
    ASSERT_EQ(saved.status, 0) << saved.err;
    const std::string state = (saved.dir / "moment.qsave").string();
    const HeadlessRun loaded = run_headless(script, "--load '" + state + "' --trace trace.jsonl --audio sound.wav", "load");
    ASSERT_EQ(loaded.status, 0) << loaded.err;

    EXPECT_EQ(loaded.lines("trace.jsonl"), trace_from(saved.lines("trace.jsonl"), moment));
    EXPECT_EQ(loaded.file("end.png"), saved.file("end.png"));
    EXPECT_EQ(loaded.file("end.json"), saved.file("end.json"));
    // The loaded run's sound begins at the moment: the saved run's samples from there on.
    const std::string all = saved.file("sound.wav"), part = loaded.file("sound.wav");
    const std::size_t first = static_cast<std::size_t>(std::ceil(moment * wav_sample_rate - 1e-6));
    ASSERT_EQ(part.size() - 44, all.size() - 44 - 2 * first);
    EXPECT_TRUE(part.compare(44, std::string::npos, all, 44 + 2 * first) == 0);
  }
}

TEST(SaveState, AStateLoadedAndSavedAgainHasTheSameBytes) {
  const HeadlessRun run = run_headless("0 joystick 128 128\n7 key space\n9.5 joystick 200 128\n10 button a down\n"
                                       "10.05 save a.qsave\n11 end\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string bytes = run.file("a.qsave");
  SavedMoment m;
  std::string error;
  ASSERT_TRUE(decode_state(bytes, m, &error)) << error;
  EXPECT_EQ(m.moment, 10'050'000'000);
  EXPECT_FALSE(m.inputs.empty());  // the button went down after the last keyframe
  EXPECT_EQ(encode_state(m), bytes);
  // And through the files: written again, read again.
  const std::string again = (run.dir / "again.qsave").string();
  ASSERT_TRUE(write_state_file(again, m, &error)) << error;
  EXPECT_EQ(read_file(again), bytes);
}

// A state file's bytes with one thing changed, and what the runner says of it.
struct BadFile {
  const char* name;
  std::string (*change)(std::string bytes);
  const char* says;
};

// Puts the right checksum back after a change to the body (after the 32 bytes of header).
std::string with_checksum(const std::string& b) { return state_file_with_body(std::string_view(b).substr(32)); }

TEST(SaveState, DamagedCutForeignAndNewerFilesAreRefusedByName) {
  const HeadlessRun source = run_headless("0 joystick 128 128\n7 key space\n10 save good.qsave\n11 end\n");
  ASSERT_EQ(source.status, 0) << source.err;
  const std::string good = source.file("good.qsave");
  // The body starts with the moment (8 bytes), the resume point (2), the machine (16), the
  // keyframe's time (8) and the screen: its mode, width, row...
  constexpr std::size_t row_at = 32 + 8 + 2 + 16 + 8 + 1 + 4;
  const BadFile cases[] = {
      {"empty", [](std::string) { return std::string(); }, "not a QOLT save state"},
      {"a picture", [](std::string) { return std::string("\x89PNG\r\n\x1a\n0000000000000000", 24); }, "not a QOLT save state"},
      {"cut in half", [](std::string b) { return b.substr(0, b.size() / 2); }, "cut short"},
      {"cut in its header", [](std::string b) { return b.substr(0, 20); }, "cut short"},
      {"one byte changed", [](std::string b) { b[b.size() / 2] ^= 0x10; return b; }, "damaged"},
      {"bytes added", [](std::string b) { return b + "x"; }, "bytes after its end"},
      {"padding without the whole mark", [](std::string b) { return b + "QOLTPAD"; }, "bytes after its end"},
      {"the mark inside the file", [](std::string b) { return b.substr(0, b.size() - 8) + std::string("QOLTPAD\0", 8); }, "damaged"},
      {"a newer version", [](std::string b) { b[8] = 2; return b; }, "made by a newer QOLT (version 2"},
      {"version 0", [](std::string b) { b[8] = 0; return b; }, "not a save state this QOLT knows"},
      {"a text row off the screen",
       [](std::string b) { b[row_at] = 99; return with_checksum(b); }, "not valid: the text row out of range"},
      {"a moment days after its keyframe",
       [](std::string b) { b[32 + 6] = 0x10; return with_checksum(b); }, "not valid: its moment lies too far after its keyframe"},
      {"a speed out of range",
       [](std::string b) { for (int i = 0; i < 8; ++i) b[32 + 8 + 2 + 8 + i] = '\x7f'; return with_checksum(b); },
       "not valid: the speed out of range"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("bad-state");
    const fs::path file = dir / "bad.qsave";
    { std::ofstream(file, std::ios::binary) << c.change(good); }
    const HeadlessRun r = run_headless("1 end\n", "--load '" + file.string() + "' --trace t.jsonl");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot load " + file.string() + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(r.dir / "t.jsonl"));  // refused before anything was written
  }
  // Not a file at all.
  const HeadlessRun folder = run_headless("1 end\n", "--load '" + source.dir.string() + "'");
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.err.find("not a regular file"), std::string::npos) << folder.err;
  const HeadlessRun missing = run_headless("1 end\n", "--load no-such.qsave");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot load no-such.qsave: No such file"), std::string::npos) << missing.err;
}

// A frontend's padded state (the file, the padding mark, bytes of the frontend's own) loads as
// the file alone does and continues the same way.
TEST(SaveState, APaddedFileLoadsAsTheFileAlone) {
  const HeadlessRun source = run_headless("0 joystick 75 75\n4.5 key space\n9 save s.qsave\n11 screenshot end.png\n11 end\n");
  ASSERT_EQ(source.status, 0) << source.err;
  const std::string padded = source.file("s.qsave") + std::string("QOLTPAD\0", 8) + std::string("core's own \x01\xff") +
                             std::string(4096, '\0');
  TempDir dir("padded-state");
  const fs::path file = dir / "padded.qsave";
  { std::ofstream(file, std::ios::binary) << padded; }
  const HeadlessRun loaded = run_headless("11 screenshot end.png\n11 end\n", "--load '" + file.string() + "'");
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.file("end.png"), source.file("end.png"));
}

// RetroArch keeps a core's state in a container of its own: the state inside it loads.
TEST(SaveState, AStateInRetroArchsContainerLoads) {
  const HeadlessRun source = run_headless("0 joystick 75 75\n4.5 key space\n9 save s.qsave\n11 screenshot end.png\n11 end\n");
  ASSERT_EQ(source.status, 0) << source.err;
  const std::string file = source.file("s.qsave");
  auto block = [](const std::string& name, const std::string& body) {
    std::string b = name;
    for (int i = 0; i < 4; ++i) b += static_cast<char>(body.size() >> (8 * i));
    return b + body + std::string((4 - body.size() % 4) % 4, '\0');
  };
  SavedMoment m;
  std::string error;
  EXPECT_TRUE(decode_state(std::string("RASTATE\x01", 8) + block("ACHV", "xyz") + block("MEM ", file) + block("END ", ""), m, &error))
      << error;
  EXPECT_FALSE(decode_state(std::string("RASTATE\x01", 8) + block("END ", ""), m, &error));
  EXPECT_NE(error.find("without a core's state"), std::string::npos) << error;
  EXPECT_FALSE(decode_state(std::string("RASTATE\x01", 8) + block("MEM ", file).substr(0, 100), m, &error));
}

// States with fields the game never makes, written with a good checksum: refused before the
// game could act on them (a level cast to a palette value, a text cell drawn off the screen, a
// wait for a note that ends in years).
TEST(SaveState, CraftedFieldsTheGameNeverMakesAreRefused) {
  const HeadlessRun run = run_headless("0 joystick 128 128\n4 key space\n12 save s.qsave\n13 end\n");
  ASSERT_EQ(run.status, 0) << run.err;
  SavedMoment good;
  std::string error;
  ASSERT_TRUE(decode_state(run.file("s.qsave"), good, &error)) << error;
  struct Case {
    const char* name;
    void (*change)(Keyframe&);
    const char* says;
  } cases[] = {
      {"a level far outside the reds", [](Keyframe& k) { k.game.logo_level_a = -2.55e38f; }, "the game's logo_level_a out of range"},
      {"a position that is no number", [](Keyframe& k) { k.game.player_x = std::nanf(""); }, "the game's player_x out of range"},
      {"an endless score", [](Keyframe& k) { k.game.score_1 = INFINITY; }, "the game's score_1 out of range"},
      {"80 columns over the 256-colour screen", [](Keyframe& k) { k.pc.screen.columns = 80; }, "the text width out of range"},
      {"a turn that is no number", [](Keyframe& k) { k.pc.screen.draw.turn_c = INFINITY; }, "the pen's turn out of range"},
      {"a note that ends in years",
       [](Keyframe& k) { k.pc.music.speaker_free_at = k.pc.now + 100 * MachineTime::day; }, "the speaker's times lie far"},
      {"a note longer than the play clock counts",
       [](Keyframe& k) { k.pc.music.last_entries.assign(1, QueueEntry{440.0, 70000}); }, "a note's length out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto k = std::make_shared<Keyframe>(*good.keyframe);
    c.change(*k);
    SavedMoment bad = good;
    bad.keyframe = k;
    SavedMoment out;
    EXPECT_FALSE(decode_state(encode_state(bad), out, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_FALSE(out.keyframe);  // nothing of it was taken
  }
}

TEST(SaveState, TheStateSetsTheMachineAndTheScriptSaysWhereItStarts) {
  const HeadlessRun source = run_headless("0 machine 23:59:58 2\n7 key space\n10 save s.qsave\n11 end\n");
  ASSERT_EQ(source.status, 0) << source.err;
  const std::string s = "'" + (source.dir / "s.qsave").string() + "'";
  struct Case {
    const char* script;
    std::string args;
    const char* says;  // "" when it runs
  } cases[] = {
      {"12 end\n", "--load " + s + " --speed 3", "sets the start time and the speed itself"},
      {"0 machine 12:00:00 1\n12 end\n", "--load " + s, "is not the machine of the save state"},
      {"0 machine 23:59:58 2\n12 end\n", "--load " + s, ""},
      {"0 from other.qsave\n12 end\n", "--load " + s, "starts from a save state itself"},
      {"0 key a\n0 from s.qsave\n12 end\n", "", "'from' goes only at time 0, first or right after the 'machine' line"},
      {"5 save\n", "", "usage: SECONDS save FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const HeadlessRun r = run_headless(c.script, c.args);
    if (*c.says == '\0') {
      EXPECT_EQ(r.status, 0) << r.err;
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
  // A 'from' line names a state beside the script, wherever the runner is started.
  { std::ofstream(source.dir / "from.txt") << "0 machine 23:59:58 2\n0 from s.qsave\n12 state x.json\n12 end\n"; }
  const HeadlessRun r = run_headless("1 end\n");  // only for a folder to start in
  const std::string cmd = "cd '" + r.dir.string() + "' && '" + QOLT_BINARY + "' --headless --script '" +
                          (source.dir / "from.txt").string() + "' 2> err.txt";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << r.file("err.txt");
  EXPECT_NE(r.file("x.json").find("\"phase\""), std::string::npos);
}

TEST(SaveState, ASaveReplacesTheLastOneWholeOrNotAtAll) {
  TempDir dir("save-over");
  const fs::path file = dir / "slot.qsave";
  { std::ofstream(file) << "the last save"; }
  const HeadlessRun r = run_headless("0 joystick 128 128\n3 save " + file.string() + "\n4 end\n");
  ASSERT_EQ(r.status, 0) << r.err;
  SavedMoment m;
  std::string error;
  ASSERT_TRUE(read_state_file(file.string(), m, &error)) << error;
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file left beside it

  // Where it cannot be written, the run stops with status 2 naming the file, and nothing is left.
  const HeadlessRun bad = run_headless("0 joystick 128 128\n3 save " + (dir / "no-folder" / "s.qsave").string() + "\n4 end\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("cannot save " + (dir / "no-folder" / "s.qsave").string()), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(dir / "no-folder"));
}

}  // namespace
}  // namespace qolt::testing
