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
#include <algorithm>
#include <fstream>
#include <map>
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

// On the fastest machine the game waits seconds with no resume point (the opening, a phase's
// banner and tune), and a moment there lies far after its keyframe: every one it saves, it
// loads, and the loaded run goes on as the run that saved it.
TEST(SaveState, EveryMomentSavedOnTheFastestMachineLoads) {
  // A save during the opening, loaded with the same script.
  const std::string opening = "0 joystick 75 75\n2 save s.qsave\n3 end\n";
  const HeadlessRun saved = run_headless(opening, "--speed 1000", "opening");
  ASSERT_EQ(saved.status, 0) << saved.err;
  const HeadlessRun loaded = run_headless(opening, "--load '" + (saved.dir / "s.qsave").string() + "'", "opening");
  EXPECT_EQ(loaded.status, 0) << loaded.err;

  // Saves all through a phase's banner and tune (from about 4 s to 10 s).
  std::string script = "0 machine 12:00:00 1000\n0 joystick 75 75\n4 key space\n";
  std::vector<double> moments;
  for (double t = 4.25; t < 11; t += 0.5) {
    moments.push_back(t);
    script += std::to_string(t) + " save m" + std::to_string(moments.size()) + ".qsave\n";
  }
  script += "14 end\n";
  const HeadlessRun straight = run_headless(script, "--trace trace.jsonl", "banner");
  ASSERT_EQ(straight.status, 0) << straight.err;
  Nanos furthest = 0;
  for (std::size_t i = 0; i < moments.size(); ++i) {
    SCOPED_TRACE("saved at " + std::to_string(moments[i]));
    const fs::path file = straight.dir / ("m" + std::to_string(i + 1) + ".qsave");
    SavedMoment m;
    ASSERT_TRUE(decode_state(read_file(file), m).accepted());
    furthest = std::max(furthest, m.moment - m.keyframe->time());
    const HeadlessRun again = run_headless(script, "--load '" + file.string() + "' --trace trace.jsonl", "banner-load");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.lines("trace.jsonl"), trace_from(straight.lines("trace.jsonl"), moments[i]));
  }
  // Some of them lie further after their keyframe than ten minutes of the reference PC's work.
  EXPECT_GT(static_cast<double>(furthest) * 1000, 600.0 * MachineTime::second);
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

// A state file's bytes with one thing changed, why the loader refuses it and what it says.
struct BadFile {
  const char* name;
  std::string (*change)(std::string bytes);
  StateRefusal refusal;
  const char* says;
};

// Puts the right checksum back after a change to the body (after the 32 bytes of header).
std::string with_checksum(const std::string& b) { return state_file_with_body(std::string_view(b).substr(32)); }

// Bytes that are no state at all, the same every time.
std::string junk(std::size_t n) {
  std::string out;
  std::uint64_t x = 88172645463325252u;
  while (out.size() < n) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    out.push_back(static_cast<char>(x));
  }
  return out;
}

// Where the count of the inputs after the keyframe stands: right before them, at the end.
std::size_t inputs_count_at(const std::string& bytes) {
  SavedMoment m;
  if (!decode_state(bytes, m).accepted()) return 0;
  std::size_t inputs = 0;
  for (const InputEvent& e : m.inputs) inputs += 8 + 1 + 4 + e.key.size() + 4 + 4 + 4 + 1;
  return bytes.size() - inputs - 4;
}

// The bytes with the 4-byte count at `at` set to `n`.
std::string with_count(std::string b, std::size_t at, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(n >> (8 * i));
  return b;
}

TEST(SaveState, DamagedCutForeignAndNewerFilesAreRefusedByName) {
  const HeadlessRun source = run_headless("0 joystick 128 128\n7 key space\n10 save good.qsave\n11 end\n");
  ASSERT_EQ(source.status, 0) << source.err;
  const std::string good = source.file("good.qsave");
  // The body starts with the moment (8 bytes), the resume point (2), the machine (16), the
  // keyframe's time (8) and the screen: its mode, width, row...
  constexpr std::size_t row_at = 32 + 8 + 2 + 16 + 8 + 1 + 4;
  const BadFile cases[] = {
      {"empty", [](std::string) { return std::string(); }, StateRefusal::not_a_state, "not a QOLT save state"},
      {"a picture", [](std::string) { return std::string("\x89PNG\r\n\x1a\n0000000000000000", 24); }, StateRefusal::not_a_state,
       "not a QOLT save state"},
      {"cut in half", [](std::string b) { return b.substr(0, b.size() / 2); }, StateRefusal::cut_short, "cut short"},
      {"cut in its header", [](std::string b) { return b.substr(0, 20); }, StateRefusal::cut_short, "cut short"},
      {"one byte changed", [](std::string b) { b[b.size() / 2] ^= 0x10; return b; }, StateRefusal::damaged,
       "damaged (its checksum does not match)"},
      {"bytes added", [](std::string b) { return b + "x"; }, StateRefusal::damaged, "damaged (it has bytes after its end)"},
      {"padding without the whole mark", [](std::string b) { return b + "QOLTPAD"; }, StateRefusal::damaged,
       "damaged (it has bytes after its end)"},
      {"the mark inside the file", [](std::string b) { return b.substr(0, b.size() - 8) + std::string("QOLTPAD\0", 8); },
       StateRefusal::damaged, "damaged (its checksum does not match)"},
      // Junk that only begins as a state is damaged, whatever its version field holds.
      {"junk after the magic", [](std::string) { return "QOLTSAVE" + junk(70000); }, StateRefusal::damaged,
       "damaged (its header gives no state's length)"},
      {"a text after the magic", [](std::string) { return std::string("QOLTSAVE: my notes on the game, kept here"); },
       StateRefusal::damaged, "damaged (its header gives no state's length)"},
      {"a newer version", [](std::string b) { b[8] = 2; return b; }, StateRefusal::newer,
       "made by a newer QOLT (version 2; this one reads versions 1 to 1)"},
      {"a newer version, damaged", [](std::string b) { b[8] = 2; b[b.size() - 9] ^= 1; return b; }, StateRefusal::damaged,
       "damaged (its checksum does not match)"},
      {"version 0", [](std::string b) { b[8] = 0; return b; }, StateRefusal::invalid, "not valid: its version is 0"},
      {"flags set", [](std::string b) { b[12] = 1; return b; }, StateRefusal::invalid, "not valid: its header's flags are 1"},
      {"a text row off the screen", [](std::string b) { b[row_at] = 99; return with_checksum(b); }, StateRefusal::invalid,
       "not valid: the text row out of range"},
      {"a moment days after its keyframe", [](std::string b) { b[32 + 6] = 0x10; return with_checksum(b); },
       StateRefusal::invalid, "not valid: its moment lies too far after its keyframe"},
      {"a speed out of range",
       [](std::string b) { for (int i = 0; i < 8; ++i) b[32 + 8 + 2 + 8 + i] = '\x7f'; return with_checksum(b); },
       StateRefusal::invalid, "not valid: the speed out of range"},
      // A count is judged by the bytes left before anything is made for it.
      {"more inputs than the file holds",
       [](std::string b) { return with_checksum(with_count(b, inputs_count_at(b), 1u << 20)); }, StateRefusal::invalid,
       "not valid: 1048576 inputs, more than the rest of it holds"},
      {"more inputs than any state holds",
       [](std::string b) { return with_checksum(with_count(b, inputs_count_at(b), 1u << 21)); }, StateRefusal::invalid,
       "not valid: 2097152 inputs"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("bad-state");
    const fs::path file = dir / "bad.qsave";
    const std::string bytes = c.change(good);
    { std::ofstream(file, std::ios::binary) << bytes; }
    SavedMoment m;
    const StateVerdict v = decode_state(bytes, m);
    EXPECT_EQ(v.refusal, c.refusal);
    EXPECT_FALSE(m.keyframe);  // nothing of it was taken
    const HeadlessRun r = run_headless("1 end\n", "--load '" + file.string() + "' --trace t.jsonl");
    EXPECT_EQ(r.status, 2);
    // stderr's words are the verdict's, made in one place.
    EXPECT_EQ(r.err, "qolt: " + state_file_refusal_message(file.string(), v) + "\n");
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
  SavedMoment m;
  EXPECT_EQ(load_state_file((source.dir / "no-such.qsave").string(), m).refusal, StateRefusal::unreadable);
}

// The player's words over the picture, one for each reason: two reasons never share them.
TEST(SaveState, EachRefusalHasWordsOfItsOwnForThePlayer) {
  const StateRefusal all[] = {StateRefusal::nothing_saved, StateRefusal::unreadable, StateRefusal::not_a_state,
                              StateRefusal::cut_short,     StateRefusal::damaged,    StateRefusal::newer,
                              StateRefusal::older,         StateRefusal::invalid};
  std::vector<std::string> notes;
  for (StateRefusal r : all) {
    const std::string note = state_refusal_note(r);
    EXPECT_FALSE(note.empty());
    EXPECT_LE(note.size(), 40u) << note;  // the overlay's line
    EXPECT_EQ(std::count(notes.begin(), notes.end(), note), 0) << note;
    notes.push_back(note);
  }
  EXPECT_EQ(state_refusal_note(StateRefusal::none), "");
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
  // A container without a core's state in it is no state of QOLT's.
  EXPECT_EQ(decode_state(std::string("RASTATE\x01", 8) + block("END ", ""), m).refusal, StateRefusal::not_a_state);
  EXPECT_FALSE(decode_state(std::string("RASTATE\x01", 8) + block("MEM ", file).substr(0, 100), m, &error));
}

// States with fields the game never makes, written with a good checksum: refused before the
// game could act on them (a level cast to a palette value, a text cell drawn off the screen, a
// wait for a note that ends in years, a tune the speaker refuses).
TEST(SaveState, CraftedFieldsTheGameNeverMakesAreRefused) {
  const HeadlessRun play = run_headless("0 joystick 128 128\n4 key space\n12 save play.qsave\n13 end\n");
  const HeadlessRun menu = run_headless("0 joystick 128 128\n5 save menu.qsave\n5.5 key 8\n5.7 key space\n"
                                        "7 save quit.qsave\n8 end\n");
  ASSERT_EQ(play.status, 0) << play.err;
  ASSERT_EQ(menu.status, 0) << menu.err;
  std::map<std::string, SavedMoment> base;
  for (const char* name : {"play", "menu", "quit"}) {
    const HeadlessRun& run = std::string(name) == "play" ? play : menu;
    ASSERT_TRUE(decode_state(run.file(std::string(name) + ".qsave"), base[name]).accepted()) << name;
  }
  ASSERT_EQ(base["play"].keyframe->at, (ResumePoint{Routine::main_loop}));
  ASSERT_EQ(base["menu"].keyframe->at, (ResumePoint{Routine::main_menu, ResumePoint::Where::menu_pass}));
  ASSERT_EQ(base["quit"].keyframe->at, (ResumePoint{Routine::quit_screen, ResumePoint::Where::quit_wait}));
  struct Case {
    const char* name;
    const char* from;
    void (*change)(Keyframe&, SavedMoment&);
    const char* says;
  } cases[] = {
      // Each field against its range.
      {"a level far outside the reds", "menu", [](Keyframe& k, SavedMoment&) { k.game.logo_level_a = -2.55e38f; },
       "the game's logo_level_a out of range"},
      {"a red level past 63", "menu", [](Keyframe& k, SavedMoment&) { k.game.logo_level_b = 64; },
       "the game's logo_level_b out of range"},
      {"a red level between two", "menu", [](Keyframe& k, SavedMoment&) { k.game.logo_level_a = 2.5f; },
       "the game's logo_level_a out of range"},
      {"a position that is no number", "play", [](Keyframe& k, SavedMoment&) { k.game.player_x = std::nanf(""); },
       "the game's player_x out of range"},
      {"an endless score", "play", [](Keyframe& k, SavedMoment&) { k.game.score_1 = INFINITY; },
       "the game's score_1 out of range"},
      {"a third life to spare", "play", [](Keyframe& k, SavedMoment&) { k.game.lives = 3; }, "the game's lives out of range"},
      {"a button read as pressed the wrong way", "play", [](Keyframe& k, SavedMoment&) { k.game.button_b = 1; },
       "the game's button_b out of range"},
      {"a fourth strike of the POW block", "play", [](Keyframe& k, SavedMoment&) { k.game.pow_hits = 4; },
       "the game's pow_hits out of range"},
      {"a fireball between two steps", "play", [](Keyframe& k, SavedMoment&) { k.game.fireball_x = 7; },
       "the game's fireball_x out of range"},
      {"a kick counted in thirds", "play", [](Keyframe& k, SavedMoment&) { k.game.kick_tally = 0.25f; },
       "the game's kick_tally out of range"},
      {"a long key", "play", [](Keyframe& k, SavedMoment&) { k.game.key = "abc"; }, "the game's key holds a text of 3 bytes"},
      {"80 columns over the 256-colour screen", "play", [](Keyframe& k, SavedMoment&) { k.pc.screen.columns = 80; },
       "the text width out of range"},
      {"a turn that is no number", "play", [](Keyframe& k, SavedMoment&) { k.pc.screen.draw.turn_c = INFINITY; },
       "the pen's turn out of range"},
      {"a note that ends in years", "play",
       [](Keyframe& k, SavedMoment&) { k.pc.music.speaker_free_at = k.pc.now + 100 * MachineTime::day; },
       "the speaker's times lie far"},
      {"a note longer than the play clock counts", "play",
       [](Keyframe& k, SavedMoment&) { k.pc.music.last_entries.assign(1, QueueEntry{440.0, 70000}); },
       "a note's length out of range"},
      {"a waiting key of two characters", "play", [](Keyframe& k, SavedMoment&) { k.pc.keys.assign(1, "ab"); },
       "a waiting key that is no key"},
      {"an input key of two characters", "play",
       [](Keyframe& k, SavedMoment& m) { m.inputs.assign(1, InputEvent::key_press("ab")), m.inputs[0].at = k.pc.now; },
       "an input's key that is no key"},
      // What the game holds where it resumes.
      {"a phase tune that is none of the game's", "play",
       [](Keyframe& k, SavedMoment&) { k.at = {Routine::start_phase}, k.game.tune_2 = "MFL4O2GD9X"; },
       "a tune that is not one of the game's"},
      {"no tune after start-up", "menu", [](Keyframe& k, SavedMoment&) { k.game.tune_1.clear(); },
       "a tune that is not one of the game's"},
      {"a direction that is none", "play", [](Keyframe& k, SavedMoment&) { k.game.enemy1_dir = "U"; },
       "a direction that is neither R nor L"},
      {"a key that is no key", "menu", [](Keyframe& k, SavedMoment&) { k.game.key = "ab"; }, "a key that is no key"},
      {"a fireball off its heights", "play", [](Keyframe& k, SavedMoment&) { k.game.fireball_y = 41; },
       "a height the fireball never crosses at"},
      {"a top score below start-up's", "menu", [](Keyframe& k, SavedMoment&) { k.game.top_score = 500; },
       "a top score below the one start-up sets"},
      {"a frozen world in play", "play", [](Keyframe& k, SavedMoment&) { k.game.world_frozen = 1; }, "a frozen world in play"},
      {"a menu pass of the main loop", "menu", [](Keyframe& k, SavedMoment&) { k.at.routine = Routine::main_loop; },
       "a resume point of another routine"},
      {"a game at the program's start", "menu", [](Keyframe& k, SavedMoment&) { k.at = {Routine::start_program}; },
       "a game under way at the program's start"},
      {"play in text mode", "play", [](Keyframe& k, SavedMoment&) { k.pc.screen.mode = ScreenMode::text; },
       "a screen mode the routine does not run in"},
      {"the quit screen in graphics", "quit",
       [](Keyframe& k, SavedMoment&) { k.pc.screen.mode = ScreenMode::graphics256, k.pc.screen.columns = 40, k.pc.screen.column = 1; },
       "a screen mode the routine does not run in"},
      {"no pictures in play", "play", [](Keyframe& k, SavedMoment&) { k.pc.sprites = SpriteCatalogue{}; },
       "pictures the game never makes"},
      {"a picture the game never makes", "play",
       [](Keyframe& k, SavedMoment&) { k.pc.sprites[SpriteId::life_icon].block()[10] ^= 1; }, "pictures the game never makes"},
      {"a tempo no tune sets", "play", [](Keyframe& k, SavedMoment&) { k.pc.music.music.tempo = 150; },
       "music settings the game's tunes never make"},
      {"staccato", "play", [](Keyframe& k, SavedMoment&) { k.pc.music.music.articulation = Articulation::staccato; },
       "music settings the game's tunes never make"},
      {"notes waiting to be played", "play", [](Keyframe& k, SavedMoment&) { k.pc.music.waiting.assign(1, QueueEntry{440, 9}); },
       "notes waiting to be played"},
      {"joystick B moved", "play", [](Keyframe& k, SavedMoment&) { k.pc.joystick.readings[3] = 128; },
       "joystick B reads a position"},
      {"joystick B's button", "play", [](Keyframe& k, SavedMoment&) { k.pc.joystick.down[1] = true; },
       "joystick B holds a button"},
      {"a latch before sampling", "play",
       [](Keyframe& k, SavedMoment&) { k.pc.joystick.sampling = false, k.pc.joystick.next_tick = JoystickState::unknown,
                                       k.pc.joystick.latches[0] = true; },
       "the buttons sampled before the game reads them"},
      {"buttons sampled in the future", "play", [](Keyframe& k, SavedMoment&) { k.pc.joystick.sampled_to = k.pc.now + 1; },
       "the buttons sampled at another time"},
      {"a tick that is no tick", "play",
       [](Keyframe& k, SavedMoment&) { k.pc.joystick.next_tick = k.pc.joystick.sampled_to + 12345; },
       "the buttons' next tick is no tick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto k = std::make_shared<Keyframe>(*base[c.from].keyframe);
    SavedMoment bad = base[c.from];
    c.change(*k, bad);
    bad.keyframe = k;
    SavedMoment out;
    const StateVerdict v = decode_state(encode_state(bad), out);
    EXPECT_EQ(v.refusal, StateRefusal::invalid);
    EXPECT_NE(v.detail.find(c.says), std::string::npos) << v.detail;
    EXPECT_FALSE(out.keyframe);  // nothing of it was taken
  }
}

// The case of the phase tune: loaded, that state stopped the game with an error (status 1); it
// is refused before anything runs, as any state the game could not have reached, and the same
// state with the game's own tune plays on.
TEST(SaveState, AStateThatWouldStopTheGameIsRefusedBeforeItRuns) {
  const HeadlessRun run = run_headless("0 joystick 128 128\n4 key space\n12 save play.qsave\n13 end\n");
  ASSERT_EQ(run.status, 0) << run.err;
  SavedMoment m;
  ASSERT_TRUE(decode_state(run.file("play.qsave"), m).accepted());
  for (const bool game_tune : {true, false}) {
    SCOPED_TRACE(game_tune ? "the phase tune" : "another tune");
    auto k = std::make_shared<Keyframe>(*m.keyframe);
    k->at = {Routine::start_phase};
    if (!game_tune) k->game.tune_2 = "MFL4O2GD9X";
    SavedMoment crafted{k, {}, k->time()};
    const fs::path file = run.dir / "crafted.qsave";
    { std::ofstream(file, std::ios::binary) << encode_state(crafted); }
    const HeadlessRun r = run_headless("20 state s.json\n20 end\n", "--load '" + file.string() + "'");
    EXPECT_EQ(r.status, game_tune ? 0 : 2) << r.err;
    EXPECT_EQ(r.err.find("not valid: a tune that is not one of the game's") != std::string::npos, !game_tune) << r.err;
    EXPECT_EQ(fs::exists(r.dir / "s.json"), game_tune);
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
