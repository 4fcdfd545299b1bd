// Fuzzes the save-state reader on damaged and crafted files, and the game taken up from what
// it accepts.
//
// The input is a state file's body: it gets a proper header (the version, its length and its
// checksum) so that the fuzzer reaches the checks of the body itself. Checked beside what the
// sanitizers catch: a body is either refused with a one-line reason, or accepted and written
// back to the very same bytes; an accepted state then runs on for a twentieth of a second of
// the reference PC's work without a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game.hpp"
#include "host/run_game.hpp"
#include "host/state_file.hpp"
#include "platform/errors.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "state_fuzz: %s\n", what);
  std::abort();
}

std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

void put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// Ends the run a little after the moment it starts from (a twentieth of a second of the
// reference PC's work, whatever speed the state's machine runs at), handing over the state's
// own input.
class ShortHost final : public qolt::Host {
 public:
  explicit ShortHost(const qolt::SavedMoment& m) {
    replay_.start(m);
    const double work = static_cast<double>(qolt::MachineTime::second / 20) / m.keyframe->pc.config.speed;
    end_ = m.moment + std::max<qolt::Nanos>(1, static_cast<qolt::Nanos>(work));
  }
  qolt::Nanos sync(qolt::Pc& pc, qolt::Nanos now) override {
    if (now >= end_) throw qolt::ProgramEnd{0};
    const qolt::Nanos next = replay_.active() ? replay_.sync(pc, now) : end_;
    return std::min(next, end_);
  }

 private:
  qolt::MomentReplay replay_;
  qolt::Nanos end_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::string file = "QOLTSAVE";
  put(file, qolt::state_file_version, 4);
  put(file, 0, 4);
  put(file, body.size(), 8);
  put(file, fnv1a(body), 8);
  file += body;

  qolt::SavedMoment m;
  std::string error;
  if (!qolt::decode_state(file, m, &error)) {
    if (error.empty() || error.size() > 200 || error.find('\n') != std::string::npos) fail("a refusal without a short reason");
    return 0;
  }
  if (qolt::encode_state(m) != file) fail("an accepted state written back differs");

  ShortHost host(m);
  qolt::Pc pc(host, m.keyframe->pc.config);
  qolt::Game game(pc);
  qolt::run_game(pc, game, m.keyframe);
  return 0;
}
