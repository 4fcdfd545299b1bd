#include "host/headless/trace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "host/headless/output_file.hpp"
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
  fd_ = open_output(path, 0);
  if (fd_ < 0) {
    if (error) *error = cannot_create(path, errno);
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
  std::size_t done = 0;
  write_errno_ = write_all(fd_, block_.data(), block_.size(), &done);
  if (done > 0) stale_byte_ = false;
  if (write_errno_ == 0) {
    written_ += block_.size();
    block_.clear();
    return true;
  }
  // A full disk took part of the block: the file is cut back to its last whole line, so that
  // what is there reads as the trace up to where it stopped. (Every block ends on a line's end.)
  const std::size_t line_end = std::string_view(block_.data(), done).rfind('\n');
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) &&
      ::ftruncate(fd_, static_cast<off_t>(written_ + (line_end == std::string_view::npos ? 0 : line_end + 1))) == 0)
    stale_byte_ = false;
  if (error) *error = failure(write_errno_);
  return false;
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
