#pragma once
// A full disk, made small and exact for a test: while the guard lives, no file this process
// writes may grow past `bytes` (RLIMIT_FSIZE), and a write past it fails with EFBIG, as on a
// disk with that much room (the signal the kernel sends then is ignored meanwhile). Both are
// put back when the guard goes, also when the test fails half way.
#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>

namespace qolt::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::runtime_error("cannot read the file size limit");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old_action_);
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &lower) != 0) throw std::runtime_error("cannot set the file size limit");
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::sigaction(SIGXFSZ, &old_action_, nullptr);
  }

 private:
  rlimit old_{};
  struct sigaction old_action_ {};
};

}  // namespace qolt::testing
