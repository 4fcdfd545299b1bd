#include "host/headless/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/script_words.hpp"

namespace qolt {

namespace {

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the regular file `written` (as fstat saw it) that `path` names, itself or through
// links, so that a write that failed leaves nothing cut short behind. True when it is gone.
bool remove_written(const std::string& path, const struct stat& written) {
  struct stat named {};
  if (!S_ISREG(written.st_mode)) return false;  // a device, a FIFO: nothing to remove
  if (::lstat(path.c_str(), &named) == 0 && same_inode(named, written)) return ::unlink(path.c_str()) == 0;
  // A link to the file: the file it leads to goes (the link then leads nowhere, as before
  // the run made it).
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  const std::string target = real;
  std::free(real);
  return ::lstat(target.c_str(), &named) == 0 && same_inode(named, written) && ::unlink(target.c_str()) == 0;
}

// Writes and closes `fd`, which `open_output` opened for `path`; on failure removes what it
// wrote and says so.
bool write_and_close(const std::string& path, int fd, std::string_view bytes, std::string* error) {
  struct stat written {};
  if (::fstat(fd, &written) != 0) written.st_mode = 0;
  int why = write_all(fd, bytes.data(), bytes.size());
  // The last bytes may reach the disk only at the close (a network file system), and fail there.
  if (::close(fd) != 0 && why == 0) why = errno;
  if (why == 0) return true;
  const bool removed = remove_written(path, written);
  if (error) *error = "cannot write " + printable_name(path) + ": " + std::strerror(why) + (removed ? " (the file is removed)" : "");
  return false;
}

}  // namespace

int open_output(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | flags, 0666);
  if (fd < 0) return -1;
  // Opened without waiting; written with it, as any file is.
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int why = errno;
    ::close(fd);
    errno = why;
    return -1;
  }
  return fd;
}

std::string cannot_create(const std::string& path, int why) {
  struct stat st {};
  if (why == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
    return "cannot create " + printable_name(path) + ": a FIFO that nothing reads (start its reader first)";
  return "cannot create " + printable_name(path) + ": " + std::strerror(why);
}

int write_all(int fd, const void* bytes, std::size_t size, std::size_t* written) {
  const char* p = static_cast<const char*>(bytes);
  std::size_t done = 0;
  int why = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, p + done, std::min<std::size_t>(size - done, SSIZE_MAX));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (written) *written = done;
  return why;
}

bool write_whole_file_or_remove(const std::string& path, std::string_view bytes, std::string* error) {
  const int fd = open_output(path, O_TRUNC);
  if (fd < 0) {
    if (error) *error = cannot_create(path, errno);
    return false;
  }
  return write_and_close(path, fd, bytes, error);
}

bool write_new_file_or_remove(const std::string& path, std::string_view bytes, bool* taken, std::string* error) {
  if (taken) *taken = false;
  const int fd = open_output(path, O_EXCL);
  if (fd < 0) {
    if (errno == EEXIST && taken) {
      *taken = true;
    } else if (error) {
      *error = cannot_create(path, errno);
    }
    return false;
  }
  return write_and_close(path, fd, bytes, error);
}

}  // namespace qolt
