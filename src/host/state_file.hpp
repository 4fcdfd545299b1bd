#pragma once
// Save-state files: a versioned header, then a keyframe and the input after it up to the saved
// moment, with a checksum over all of it. A file is read whole and checked field by field before
// any of it is used, so that a damaged, cut, foreign or newer file is refused and the running
// game is left as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/timeline.hpp"

namespace qolt {

// The version this program writes and the newest it reads.
constexpr std::uint32_t state_file_version = 1;
// The largest state file read (a keyframe is about 70 KB; the input after it is short).
constexpr std::size_t max_state_file_bytes = 16u << 20;

// The file's bytes for a moment.
std::string encode_state(const SavedMoment& moment);
// A whole file for the body of one: the header (magic, version, the body's length and
// checksum), then the body. (encode_state's last step; tools that make bodies of their own use it.)
std::string state_file_with_body(std::string_view body);
// The moment in a file's bytes; false with the reason (without the file's name).
bool decode_state(std::string_view bytes, SavedMoment& moment, std::string* error);

// Where the window keeps save states: $XDG_DATA_HOME/qolt, else ~/.local/share/qolt; empty
// when there is no home.
std::string default_state_dir();

// A refusal of decode_state in a few words for the player, over the picture.
std::string state_refusal_note(const std::string& reason);

// Writes `bytes` as the whole file at `path` through a temporary file beside it, renamed over
// it only once it is written and synced (and the folder synced after); false with a message
// naming the file. A link to a regular file is written through: the file it leads to is
// replaced and the link stays. Anything else that stands at `path` (a folder, a FIFO, a
// device, a link to none of those) is refused and left as it is. Temporaries that earlier
// saves of the same file left behind (killed while they saved) are removed.
bool write_file_replacing(const std::string& path, const std::string& bytes, std::string* error);
// Empty when a save may be written at `path` (nothing there, a regular file, or a link to
// one); else what stands there, in a few words ("a FIFO").
std::string save_blocked_by(const std::string& path);
// Reads a regular file of at most `limit` bytes whole; false with a message naming the file.
bool read_whole_file(const std::string& path, std::size_t limit, std::string& bytes, std::string* error);

// Writes the file through a temporary file beside it, renamed over it only once it is whole
// and closed: the previous save stays until then. False with a message naming the file.
bool write_state_file(const std::string& path, const SavedMoment& moment, std::string* error);
// Reads and checks a state file; false with a message naming the file.
bool read_state_file(const std::string& path, SavedMoment& moment, std::string* error);

}  // namespace qolt
