#pragma once
// Small fixtures for tests of the emulated PC and the game: a host that never ends the run and
// records the sound, a game on a fresh PC with its pictures built, and a runner of the real
// program in headless mode.
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "platform/pc.hpp"
#include "support/temp_dir.hpp"

namespace qolt::testing {

class QuietHost : public Host {
 public:
  Nanos sync(Pc&, Nanos) override { return INT64_MAX; }
  void sound(const SoundEntry& e) override { sounds.push_back(e); }
  std::vector<SoundEntry> sounds;
};

// A game on the 256-colour screen with all pictures built, ready for a routine to be called.
struct GameBench {
  explicit GameBench(Nanos start_time_of_day = 12 * 3600 * MachineTime::second)
      : pc(host, PcConfig{start_time_of_day, 1.0}), g(pc) {
    pc.set_mode(ScreenMode::graphics256);
    pc.build_sprites();
    pc.clear_screen();
  }
  QuietHost host;
  Pc pc;
  Game g;
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs `qolt --headless` on a script in a fresh folder; the script's file names are relative to
// that folder, which goes when the run does.
struct HeadlessRun {
  explicit HeadlessRun(TempDir f) : folder(std::move(f)), dir(folder.path()) {}
  TempDir folder;
  std::filesystem::path dir;
  int status = -1;
  std::string err;
  std::string file(const std::string& name) const { return read_file(dir / name); }
  std::vector<std::string> lines(const std::string& name) const {
    std::vector<std::string> out;
    std::istringstream in(file(name));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

inline HeadlessRun run_headless(const std::string& script, const std::string& extra_args = "",
                                const std::string& name = "run") {
  HeadlessRun r{TempDir("test-" + name)};
  { std::ofstream(r.dir / "script.txt") << script; }
  const std::string cmd = "cd '" + r.dir.string() + "' && '" + std::string(QOLT_BINARY) +
                          "' --headless --script script.txt " + extra_args + " 2> stderr.txt";
  const int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.err = read_file(r.dir / "stderr.txt");
  return r;
}

// A number or a string field of one JSON object line as written by `state` and `--trace`.
inline double json_number(const std::string& json, const std::string& field) {
  const std::string key = "\"" + field + "\":";
  const auto at = json.find(key);
  if (at == std::string::npos) return -1e30;
  return std::strtod(json.c_str() + at + key.size(), nullptr);
}
inline std::string json_string(const std::string& json, const std::string& field) {
  const std::string key = "\"" + field + "\":\"";
  const auto at = json.find(key);
  if (at == std::string::npos) return "<missing>";
  const auto end = json.find('"', at + key.size());
  return json.substr(at + key.size(), end - at - key.size());
}

}  // namespace qolt::testing
