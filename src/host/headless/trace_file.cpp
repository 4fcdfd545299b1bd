#include "host/headless/trace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/script_words.hpp"

namespace qolt {

TraceFile::~TraceFile() {
  if (fd_ < 0) return;
  if (stale_byte_) (void)::ftruncate(fd_, 0);
  ::close(fd_);
}

bool TraceFile::open(const std::string& path, std::string* error) {
  path_ = path;
  // A file that is there already (most likely the last run's trace, still in the page cache)
  // is not cut to nothing on opening (O_TRUNC) but to its first byte, which the first line
  // then writes over. A file system that sees a file cut to nothing and written again takes
  // it for a file being replaced and, at its close, sends all of it to the disk at once
  // (ext4, xfs and btrfs do), and the next run's cut then waits for that writing to end:
  // together the two cost a trace written over the last one about as much as the rest of the
  // run. A file cut to one byte is left to the kernel's usual writing back, and the cut drops
  // the cached pages in a millisecond or two.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (error) *error = "cannot create " + printable_name(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    if (::ftruncate(fd_, 1) != 0) {
      if (error) *error = "cannot write " + printable_name(path) + ": " + std::strerror(errno);
      return false;
    }
    stale_byte_ = true;
  }
  block_.reserve(block_bytes + 64 * 1024);
  return true;
}

std::string TraceFile::failure(int why) const {
  return "cannot write " + printable_name(path_) + ": " + std::strerror(why);
}

bool TraceFile::write_block(std::string* error) {
  if (write_errno_ != 0) return false;  // told already
  const char* p = block_.data();
  std::size_t left = block_.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      write_errno_ = n < 0 ? errno : EIO;
      if (error) *error = failure(write_errno_);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    stale_byte_ = false;
  }
  block_.clear();
  return true;
}

bool TraceFile::close(std::string* error) {
  if (fd_ < 0) return true;
  const bool told = write_errno_ != 0;
  std::string message;
  bool ok = told || block_.empty() || write_block(&message);
  // A trace of no lines at all: nothing of the old file stays.
  if (ok && stale_byte_ && ::ftruncate(fd_, 0) != 0) {
    ok = false;
    message = failure(errno);
  }
  stale_byte_ = false;
  if (::close(fd_) != 0 && ok && !told) {
    ok = false;
    message = failure(errno);
  }
  fd_ = -1;
  if (!ok && error) *error = message;
  return ok;
}

}  // namespace qolt
