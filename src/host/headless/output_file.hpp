#pragma once
// Opening and writing the files a run makes (screenshots, states, the trace, the sound, the
// window's pictures): an output whose writing fails is not left behind cut short, and an
// output that is a FIFO nobody reads is refused at once instead of holding the run up.
#include <cstddef>
#include <string>
#include <string_view>

namespace qolt {

// Opens `path` for writing, created (0666 less the umask) when it is not there, with `flags`
// added (O_TRUNC, O_EXCL). A FIFO that no process has open for reading is not waited for: the
// open fails at once with ENXIO. Returns the descriptor (blocking, close-on-exec), or -1 with
// errno set.
int open_output(const std::string& path, int flags);

// "cannot create NAME: why", for an open_output that failed with `why`.
std::string cannot_create(const std::string& path, int why);

// Writes all `size` bytes, going on after short writes and interrupted calls. Returns 0, or
// the errno of the write that failed; `*written` (when given) counts the bytes that went out.
int write_all(int fd, const void* bytes, std::size_t size, std::size_t* written = nullptr);

// Writes `bytes` as the whole file at `path` (a file that is there is cut and written over;
// a device or FIFO is written to). When a write or the close fails, a regular file is
// removed rather than left empty or cut short. False with a message naming the file.
bool write_whole_file_or_remove(const std::string& path, std::string_view bytes, std::string* error);

// The same for a file that must be new: when `path` is taken already, false with `*taken`
// set and nothing written or said (the caller tries the next name).
bool write_new_file_or_remove(const std::string& path, std::string_view bytes, bool* taken, std::string* error);

}  // namespace qolt
