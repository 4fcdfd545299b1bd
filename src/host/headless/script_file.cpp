// Reading a script file: bounded before it is read, and only from a regular file, so that a
// device, a folder or a huge file is refused with a message instead of filling the memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/headless/script.hpp"

namespace qolt {

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string size_text(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

bool read_script_file(const std::string& path, std::string& text, std::string* error) {
  const std::string name = printable_name(path);
  auto fail = [&](const std::string& why) {
    if (error) *error = "cannot read script " + name + ": " + why;
    return false;
  };
  // Without blocking: a FIFO with no writer must not hang the runner before it can refuse it.
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail("it is a folder");
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  if (static_cast<std::uintmax_t>(st.st_size) > max_script_bytes)
    return fail("larger than " + size_text(max_script_bytes));
  // The size may change while it is read (a file still being written): never more than the
  // bound plus one byte is read, and that byte means it is too large.
  text.assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (text.size() > max_script_bytes) return fail("larger than " + size_text(max_script_bytes));
      text.resize(std::min(text.size() + 4096, max_script_bytes + 1));
    }
    const ssize_t n = ::read(file.fd, text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return true;
}

}  // namespace qolt
