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
#include <string_view>

#include "game/game.hpp"
#include "host/headless/headless_runner.hpp"
#include "host/state_file.hpp"
#include "platform/errors.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "state_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = qolt::state_file_with_body(std::string_view(reinterpret_cast<const char*>(data), size));

  qolt::SavedMoment m;
  std::string error;
  if (!qolt::decode_state(file, m, &error)) {
    if (error.empty() || error.size() > 200 || error.find('\n') != std::string::npos) fail("a refusal without a short reason");
    return 0;
  }
  if (qolt::encode_state(m) != file) fail("an accepted state written back differs");

  // The headless runner takes it up, as --load does, and ends a little after its moment: a
  // twentieth of a second of the reference PC's work, whatever speed the state's machine runs at.
  qolt::HeadlessOptions options;
  const double work = static_cast<double>(qolt::MachineTime::second / 20) / m.keyframe->pc.config.speed;
  qolt::ScriptEvent end(qolt::InputEvent::session_end());
  end.at = m.moment + std::max<qolt::Nanos>(1, static_cast<qolt::Nanos>(work));
  options.events.push_back(end);
  options.start = m;
  qolt::HeadlessRunner runner(std::move(options));
  const std::unique_ptr<qolt::Session> session = runner.make_session(m.keyframe->pc.config);
  runner.run(*session);
  return 0;
}
