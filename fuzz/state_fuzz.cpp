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
#include "host/fnv1a.hpp"
#include "host/headless/headless_runner.hpp"
#include "host/state_file.hpp"
#include "platform/errors.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "state_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

// Every input's body is hashed twice, the same 70 KB each time: once to make its file's header
// (state_file_with_body), once when the reader checks the header against the body. FNV-1a is a
// chain of multiplications that no machine runs faster, and the two took half the target's
// time. The link sends the checksum's calls here (--wrap, see CMakeLists.txt): while an input
// is tested, bytes that are its body (compared byte for byte) get its body's hash, worked out
// once; any other bytes are hashed as ever. The reader still checks every header against its
// body.
namespace {
std::string_view body_under_test;
std::uint64_t body_hash = 0;
bool body_hashed = false;

// The input's body, for the checksum's memo while the input is tested.
struct BodyUnderTest {
  explicit BodyUnderTest(std::string_view body) {
    body_under_test = body;
    body_hashed = false;
  }
  ~BodyUnderTest() { body_under_test = {}; }
};
}  // namespace

extern "C" std::uint64_t __real__ZN4qolt5fnv1aEmPKvm(std::uint64_t hash, const void* data, std::size_t size);
extern "C" std::uint64_t __wrap__ZN4qolt5fnv1aEmPKvm(std::uint64_t hash, const void* data, std::size_t size) {
  const std::string_view bytes(static_cast<const char*>(data), size);
  if (hash != qolt::fnv_offset || size != body_under_test.size() || size == 0 ||
      (bytes.data() != body_under_test.data() && bytes != body_under_test))
    return __real__ZN4qolt5fnv1aEmPKvm(hash, data, size);
  if (!body_hashed) {
    body_hash = __real__ZN4qolt5fnv1aEmPKvm(hash, data, size);
    body_hashed = true;
  }
  return body_hash;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const BodyUnderTest memo(body);
  const std::string file = qolt::state_file_with_body(body);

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
