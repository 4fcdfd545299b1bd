#include "host/recording.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/script_words.hpp"
#include "host/state_file.hpp"

namespace qolt {

FileRecorder::~FileRecorder() {
  if (file_) std::fclose(file_);
}

bool FileRecorder::open(const std::string& path, std::string* error) {
  path_ = path;
  auto fail = [&] {
    if (error) *error = "cannot create the recording " + printable_name(path) + ": " + std::strerror(errno);
    return false;
  };
  // Made here if it is not there (so that it can be removed again if no session begins), else
  // opened as it is. Without blocking: a FIFO with no reader is refused, not waited for.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
  created_ = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(file_ = ::fdopen(fd, "wb"))) {
    const int why = errno;
    ::close(fd);
    if (created_) ::unlink(path.c_str());
    errno = why;
    return fail();
  }
  return true;
}

bool FileRecorder::begin(Nanos start_time_of_day, double speed, std::string* error) {
  // What the file held goes now, and only now: the session is recorded over it. A device or a
  // FIFO has nothing to empty.
  struct stat st {};
  if (file_ && ::fstat(::fileno(file_), &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(::fileno(file_), 0) != 0) {
    failed_ = true;
    failure_ = errno;
  }
  if (!failed_) start(start_time_of_day, speed);
  if (failed_) {
    if (error) *error = write_error();
    return false;
  }
  begun_ = true;
  return true;
}

std::string FileRecorder::write_error() const {
  if (!state_error_.empty()) return state_error_;
  return "cannot write the recording " + printable_name(path_) + ": " + std::strerror(failure_ != 0 ? failure_ : EIO);
}

void FileRecorder::write(const std::string& line) {
  if (!file_ || failed_) return;
  errno = 0;
  const bool written = std::fputs(line.c_str(), file_) != EOF && std::fflush(file_) == 0;
  if (written && !state_error_.empty()) {
    // The `from` line of a state that could not be kept: nothing after it can be replayed.
    failed_ = true;
    return;
  }
  if (!written) {
    failed_ = true;
    failure_ = errno;
    // Told at once, while the session goes on; the program's status says it at the end. (A
    // first line that fails is told by begin(), and no session is played.)
    if (begun_) std::fprintf(stderr, "qolt: %s; the rest of the session is not recorded\n", write_error().c_str());
  }
}

void ScriptRecorder::put(const std::string& line, Nanos at) {
  lines_.emplace_back(at, written_);
  write(line);
  written_ += line.size();
}

void ScriptRecorder::start(Nanos start_time_of_day, double speed) { put(machine_line(start_time_of_day, speed), -1); }

void ScriptRecorder::record(const InputEvent& event) {
  if (ended_) return;
  put(input_line(event), event.at);
  if (event.kind == InputEvent::Kind::end) ended_ = true;
}

void ScriptRecorder::take_back_after(Nanos t) {
  auto first = std::find_if(lines_.begin(), lines_.end(), [t](const auto& l) { return l.first > t; });
  if (first == lines_.end()) return;
  written_ = first->second;
  lines_.erase(first, lines_.end());
  cut_to(written_);
  ended_ = false;
}

void ScriptRecorder::start_from_state(const std::string& state, Nanos start_time_of_day, double speed) {
  lines_.clear();
  written_ = 0;
  ended_ = false;
  cut_to(0);
  start(start_time_of_day, speed);
  const std::string name = keep_state(state);
  if (!name.empty()) put(from_line(name), -1);
}

std::string TextRecorder::ended_at(Nanos t) const {
  if (ended() || text_.empty()) return text_;
  InputEvent end = InputEvent::session_end();
  end.at = t;
  return text_ + input_line(end);
}

void ScriptRecorder::end_session(Nanos last) {
  if (ended_) return;
  InputEvent ev = InputEvent::session_end();
  ev.at = last + 1;
  record(ev);
}

void FileRecorder::cut_to(std::size_t size) {
  if (!file_ || failed_) return;
  struct stat st {};
  errno = 0;
  if (std::fflush(file_) != 0 || ::fstat(::fileno(file_), &st) != 0 || !S_ISREG(st.st_mode) ||
      ::ftruncate(::fileno(file_), static_cast<off_t>(size)) != 0 || std::fseek(file_, static_cast<long>(size), SEEK_SET) != 0) {
    failed_ = true;
    failure_ = errno != 0 ? errno : ESPIPE;  // a pipe or a device cannot take lines back
    std::fprintf(stderr, "qolt: %s; the rest of the session is not recorded\n", write_error().c_str());
  }
}

std::string FileRecorder::keep_state(const std::string& state) {
  // Beside the recording, named after it, so that the pair goes together.
  const std::string path = path_ + "-from.qsave";
  std::string error;
  if (!write_file_replacing(path, state, &error)) {
    state_error_ = error + "; the recording cannot be replayed";
    std::fprintf(stderr, "qolt: %s\n", state_error_.c_str());
  }
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileRecorder::finish(Nanos last, std::string* error) {
  end_session(last);
  if (file_ && std::fclose(file_) != 0 && !failed_) {
    failed_ = true;
    failure_ = errno;
  }
  file_ = nullptr;
  if (failed_) {
    if (error) *error = write_error();
    return false;
  }
  return true;
}

void FileRecorder::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (created_) ::unlink(path_.c_str());
  created_ = false;
}

}  // namespace qolt
