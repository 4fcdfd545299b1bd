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
  if (cut_) (void)::ftruncate(fd_, written_);  // no old bytes after the new ones
  ::close(fd_);
}

bool TraceFile::open(const std::string& path, std::string* error) {
  path_ = path;
  // A file that is there already (most likely the last run's trace, still in the page cache)
  // is not cut to nothing on opening (O_TRUNC), but to the first block once that is written
  // over its start. A file system that sees a file cut to nothing and written again takes it
  // for a file being replaced and, at its close, sends all of it to the disk at once (ext4,
  // xfs and btrfs do): the next run's cut then waits for that writing to end. Together the two
  // cost a trace written over the last one about as much as the rest of the run. Cut to a
  // length that is not nothing, the file is left to the kernel's usual writing back, and the
  // cut costs a millisecond or two.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (error) *error = "cannot create " + printable_name(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  cut_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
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
  int why = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? errno : EIO;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    written_ += n;
  }
  block_.clear();
  if (cut_) {
    // The old bytes after the new ones go, also after a write that failed half way.
    cut_ = false;
    if (::ftruncate(fd_, written_) != 0 && why == 0) why = errno;
  }
  if (why == 0) return true;
  write_errno_ = why;
  if (error) *error = failure(why);
  return false;
}

bool TraceFile::close(std::string* error) {
  if (fd_ < 0) return true;
  const bool told = write_errno_ != 0;
  std::string message;
  // The last block; a trace of no lines at all still cuts the old bytes away.
  bool ok = told || ((block_.empty() && !cut_) || write_block(&message));
  if (::close(fd_) != 0 && ok && !told) {
    ok = false;
    message = failure(errno);
  }
  fd_ = -1;
  if (!ok && error) *error = message;
  return ok;
}

}  // namespace qolt
