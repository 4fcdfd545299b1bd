// qolt_soak: plays the whole program for many virtual hours with generated input and reports
// what it did, the hash of every trace line, the peak memory and the wall time.
#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/headless/script.hpp"
#include "soak/soak_driver.hpp"

namespace {

// Goes to standard output for --help and to standard error after a rejected command line, so both
// show the same text.
constexpr const char* usage_text =
    "usage: qolt_soak [--seed N] [--hours H] [--start-time HH:MM:SS[.cc]] [--record-run N --script FILE]\n"
    "                 [--failure-script FILE] [--progress H]\n"
    "  --seed N              the generated player's seed (default 1)\n"
    "  --hours H             virtual hours to play (default 1)\n"
    "  --start-time T        the emulated clock at the first start-up (default 23:30:00)\n"
    "  --record-run N        write run N's input as a headless script to --script FILE\n"
    "  --failure-script FILE where the failing run's script goes (default soak_failure.txt)\n"
    "  --progress H          a progress line on stderr every H virtual hours\n"
    "A run that ends in an error stop or any other failure exits 1 and writes its script, which\n"
    "  qolt --headless --script FILE --start-time T\n"
    "plays again exactly.\n";

// strtod leaves `end` at the first character it could not use, so "12x" stops at the x and is
// refused. Empty text needs its own test, since `end` then already points at the terminator. "1e3"
// and "nan" do get through, which is why callers test the value as well.
bool number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0';
}

// Returns 2 so that main can hand it straight on as the exit status, distinct from the 1 of a
// failed soak.
int usage(const std::string& what) {
  std::cerr << "qolt_soak: " << what << "\n" << usage_text;
  return 2;
}

// An open that fails leaves the stream in its error state, the insertion then does nothing, and
// the final conversion gives false.
bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  qolt::soak::SoakOptions o;
  std::string script_path, failure_path = "soak_failure.txt";
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Tested first in each branch that takes a value: the short circuit or early return keeps
    // `args[++i]` from running past the end, and the increment makes the loop skip the value.
    const bool has_value = i + 1 < args.size();
    double v = 0;
    if (a == "--help" || a == "-h") {
      std::cout << usage_text;
      return 0;
    } else if (a == "--seed") {
      // The round trip through an integer catches fractions: 1.5 becomes 1, which differs from
      // 1.5. The sign is tested first, as a double of -1 or below has no defined conversion to
      // unsigned.
      if (!has_value || !number(args[++i], v) || v < 0 || v != static_cast<double>(static_cast<std::uint64_t>(v)))
        return usage("--seed needs a whole number");
      o.seed = static_cast<std::uint64_t>(v);
    } else if (a == "--hours") {
      // Written as a negated range so that NaN, which fails both comparisons, is refused too. At
      // the upper limit the soak is 100000 * 3.6e12 = 3.6e17 ns, well within 64 bits.
      if (!has_value || !number(args[++i], v) || !(v > 0 && v <= 100000)) return usage("--hours needs a number above 0");
      o.hours = v;
    } else if (a == "--start-time") {
      if (!has_value || !qolt::parse_time_of_day(args[++i], o.start_time_of_day))
        return usage("--start-time needs HH:MM:SS[.cc]");
    } else if (a == "--record-run") {
      if (!has_value || !number(args[++i], v) || v < 0 || v != static_cast<double>(static_cast<long long>(v)))
        return usage("--record-run needs a run number");
      o.record_run = static_cast<long long>(v);
    } else if (a == "--script") {
      if (!has_value) return usage("--script needs a file");
      script_path = args[++i];
    } else if (a == "--failure-script") {
      if (!has_value) return usage("--failure-script needs a file");
      failure_path = args[++i];
    } else if (a == "--progress") {
      if (!has_value || !number(args[++i], v) || !(v > 0)) return usage("--progress needs a number of hours");
      o.progress_hours = v;
    } else {
      return usage("unknown option '" + a + "'");
    }
  }
  // `record_run` stays at -1 until its option is given, so this refuses either option without the
  // other.
  if ((o.record_run >= 0) != !script_path.empty()) return usage("--record-run and --script go together");

  const auto start = std::chrono::steady_clock::now();
  const qolt::soak::SoakReport r = qolt::soak::run_soak(o);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage_now{};
  // ru_maxrss is a high-water mark, so reading it after the soak still catches the peak; Linux
  // gives it in KiB.
  getrusage(RUSAGE_SELF, &usage_now);

  const qolt::soak::Coverage& c = r.coverage;
  std::printf("seed             %" PRIu64 "\n", o.seed);
  std::printf("virtual hours    %.3f\n", r.virtual_hours);
  std::printf("runs             %" PRIu64 "\n", r.runs);
  std::printf("world updates    %" PRIu64 "\n", r.world_updates);
  std::printf("trace hash       %016" PRIx64 "\n", r.trace_hash);
  std::printf("sound hash       %016" PRIx64 "\n", r.sound_hash);
  std::printf("peak RSS         %ld KiB\n", usage_now.ru_maxrss);
  std::printf("wall time        %.1f s\n", wall);
  std::printf("played           %" PRIu64 " menus, %" PRIu64 " options screens (%" PRIu64 " pictures, %" PRIu64
              " tunes), %" PRIu64 " games A, %" PRIu64 " games B,\n",
              c.menu_visits, c.options_visits, c.pictures_asked, c.tunes_heard, c.games_a, c.games_b);
  std::printf("                 %" PRIu64 " lives lost, %" PRIu64 " kicks, %" PRIu64 " phases won, %" PRIu64
              " POW strikes, %" PRIu64 " Q quits,\n",
              c.lives_lost, c.kicks, c.phases_won, c.pow_strikes, c.q_quits);
  std::printf("                 %" PRIu64 " quit screens, %" PRIu64 " runs with a joystick, %" PRIu64
              " midnights\n",
              c.quit_screens, c.runs_with_joystick, c.midnights);

  // Skipped after a failure, since the report may then hold the failing run's script in place of
  // the requested one; that script goes to the failure path further down.
  if (!script_path.empty() && r.ok) {
    // Empty when the hours ran out before the requested run began. Run numbers start at 0, so a
    // soak of 3 runs has no run 3.
    if (r.recorded_script.empty()) {
      std::fprintf(stderr, "qolt_soak: run %lld was not reached\n", o.record_run);
      return 2;
    }
    if (!write_file(script_path, r.recorded_script)) {
      std::fprintf(stderr, "qolt_soak: cannot write %s\n", script_path.c_str());
      return 2;
    }
    std::printf("run %lld          script %s, --start-time %s, trace hash %016" PRIx64 ", %" PRIu64
                " world updates\n",
                r.recorded_run, script_path.c_str(), r.recorded_start_time.c_str(), r.recorded_trace_hash,
                r.recorded_world_updates);
  }
  if (!r.ok) {
    std::printf("FAILED           %s\n", r.failure.c_str());
    // The exit status stays 1 whether or not the file could be written: the failed soak outranks
    // it.
    if (write_file(failure_path, r.recorded_script)) {
      std::printf("replay           qolt --headless --script %s --start-time %s\n", failure_path.c_str(),
                  r.recorded_start_time.c_str());
    } else {
      std::fprintf(stderr, "qolt_soak: cannot write %s\n", failure_path.c_str());
    }
    return 1;
  }
  return 0;
}
