#pragma once
// The trace file of a headless run: the run appends its lines to a block of text, and each
// full block is written with one call.
#include <cstddef>
#include <string>

namespace qolt {

class TraceFile {
 public:
  // A block is written once it holds this many bytes (a line is far shorter).
  static constexpr std::size_t block_bytes = 256 * 1024;

  TraceFile() = default;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile();

  // Opens (or creates) the file and cuts away what it held; false with a message naming the
  // file.
  bool open(const std::string& path, std::string* error);

  // The block the lines are appended to.
  std::string& text() { return block_; }
  // After each line: a full block is written. False with a message when that failed (the run
  // then stops there, the file cut back to its last whole line); the message is told once,
  // close() does not repeat it.
  bool line_done(std::string* error) { return block_.size() < block_bytes || write_block(error); }
  // Writes what is left and closes the file; false with a message.
  bool close(std::string* error);

 private:
  bool write_block(std::string* error);
  std::string failure(int why) const;

  std::string path_;
  int fd_ = -1;
  bool stale_byte_ = false;  // the file's old first byte is still there: no line came yet
  int write_errno_ = 0;
  std::size_t written_ = 0;  // bytes of whole blocks in the file
  std::string block_;
};

}  // namespace qolt
