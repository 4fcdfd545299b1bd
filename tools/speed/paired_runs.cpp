// Runs two commands in turn, A B A B ..., and prints what each took: the median wall time of
// each, the median of the pairwise ratios A/B (taking them pair by pair keeps the ratio steady
// while the machine's speed drifts), and the largest peak resident memory of each.
//
//   paired_runs [-p CPU] RUNS A-PROGRAM [ARGS...] -- B-PROGRAM [ARGS...]
//
// -p CPU runs both on that processor only (the same caches and clock for both).
// Each command is started directly (no shell) with its output thrown away; two runs of each
// come first and are not counted. Output, one line: median_a_s median_b_s ratio peak_a_kib
// peak_b_kib. A command that does not exit with status 0 stops it with status 1.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Run {
  double seconds;
  long peak_kib;
};

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int pinned_cpu = -1;

Run run(const std::vector<char*>& argv) {
  const double start = now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (pinned_cpu >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(pinned_cpu, &set);
      sched_setaffinity(0, sizeof set, &set);
    }
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
    std::perror("paired_runs");
    std::exit(1);
  }
  const double seconds = now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "paired_runs: %s did not exit with status 0\n", argv[0]);
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "-p") == 0) {
    pinned_cpu = std::atoi(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: paired_runs [-p CPU] RUNS A-PROGRAM [ARGS...] -- B-PROGRAM [ARGS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<char*> a, b;
  int i = 2;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) a.push_back(argv[i]);
  for (++i; i < argc; ++i) b.push_back(argv[i]);
  if (runs < 1 || a.empty() || b.empty()) {
    std::fprintf(stderr, "paired_runs: RUNS and two commands, please\n");
    return 2;
  }
  a.push_back(nullptr);
  b.push_back(nullptr);
  for (int w = 0; w < 2; ++w) run(a), run(b);
  std::vector<double> ta, tb, ratios;
  long peak_a = 0, peak_b = 0;
  for (int r = 0; r < runs; ++r) {
    const Run ra = run(a), rb = run(b);
    ta.push_back(ra.seconds);
    tb.push_back(rb.seconds);
    ratios.push_back(ra.seconds / rb.seconds);
    peak_a = std::max(peak_a, ra.peak_kib);
    peak_b = std::max(peak_b, rb.peak_kib);
  }
  std::printf("%.6f %.6f %.4f %ld %ld\n", median(ta), median(tb), median(ratios), peak_a, peak_b);
  return 0;
}
