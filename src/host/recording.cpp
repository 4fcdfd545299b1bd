#include "host/recording.hpp"

#include <cerrno>
#include <cstring>

#include "host/script_words.hpp"

namespace qolt {

FileRecorder::~FileRecorder() {
  if (file_) std::fclose(file_);
}

bool FileRecorder::open(const std::string& path, std::string* error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    if (error) *error = "cannot create the recording " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void FileRecorder::write(const std::string& line) {
  if (!file_ || failed_) return;
  if (std::fputs(line.c_str(), file_) == EOF || std::fflush(file_) != 0) failed_ = true;
}

void ScriptRecorder::start(Nanos start_time_of_day, double speed) { write(machine_line(start_time_of_day, speed)); }

void ScriptRecorder::record(const InputEvent& event) {
  if (ended_) return;
  write(input_line(event));
  if (event.kind == InputEvent::Kind::end) ended_ = true;
}

void ScriptRecorder::end_session(Nanos last) {
  if (ended_) return;
  InputEvent ev = InputEvent::session_end();
  ev.at = last + 1;
  record(ev);
}

bool FileRecorder::finish(Nanos last, std::string* error) {
  end_session(last);
  if (file_ && std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_) {
    if (error) *error = "cannot write the recording " + path_;
    return false;
  }
  return true;
}

void FileRecorder::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!path_.empty()) std::remove(path_.c_str());
}

}  // namespace qolt
