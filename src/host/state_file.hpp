#pragma once
// Save-state files: a versioned header, then a keyframe and the input after it up to the saved
// moment, with a checksum over all of it. A file is read whole and checked field by field before
// any of it is used, so that a damaged, cut, foreign or newer file, or one holding what the game
// never makes, is refused and the running game is left as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "session/timeline.hpp"

namespace qolt {

// The version this program writes and the newest it reads, and the oldest it still reads
// (files of older versions are refused as made by an older QOLT).
constexpr std::uint32_t state_file_version = 1;
constexpr std::uint32_t oldest_state_file_version = 1;
// The largest state file read (a keyframe is about 70 KB; the input after it is short).
constexpr std::size_t max_state_file_bytes = 16u << 20;

// Why a save state was not taken up.
enum class StateRefusal : std::uint8_t {
  none,           // taken up
  nothing_saved,  // the slot holds nothing yet
  unreadable,     // the file cannot be read, or it is no regular file of at most max_state_file_bytes
  not_a_state,    // it does not begin as a save state
  cut_short,      // it ends before its header says
  damaged,        // its checksum does not hold, or bytes follow its end
  newer,          // a newer QOLT made it (its checksum holds)
  older,          // an older QOLT made it, in a version this one no longer reads
  invalid,        // whole, but it holds what the game never makes
};

// A refusal with what stderr's message tells beside it: the field or rule the state breaks
// (invalid), what is damaged, the version it was made by (newer, older), or why the file cannot
// be read (unreadable: the whole message, naming the file).
struct StateVerdict {
  StateRefusal refusal = StateRefusal::none;
  std::string detail;
  std::uint32_t version = 0;
  bool accepted() const { return refusal == StateRefusal::none; }
};

// A frontend that needs every state to be of one size (a libretro core) pads the file: after its
// end come this mark and bytes of the frontend's own, which readers of the file leave alone.
constexpr std::string_view state_padding_mark{"QOLTPAD", 8};  // the NUL included

// The file's bytes for a moment.
std::string encode_state(const SavedMoment& moment);
// A whole file for the body of one: the header (magic, version, the body's length and
// checksum), then the body. (encode_state's last step; tools that make bodies of their own use it.)
std::string state_file_with_body(std::string_view body);
// The moment in a file's bytes, or why it was refused (the moment is then left as it was). The
// file may be padded (see state_padding_mark) and may lie in RetroArch's container of a core's
// state.
StateVerdict decode_state(std::string_view bytes, SavedMoment& moment);
// The same, with the refusal as stderr's message (without the file's name).
bool decode_state(std::string_view bytes, SavedMoment& moment, std::string* error);

// The player's words for a refusal, over the picture ("" for none).
std::string state_refusal_note(StateRefusal refusal);
// stderr's message for a refusal, without the file's name: "the save state is cut short".
std::string state_refusal_message(const StateVerdict& verdict);

// Where the window keeps save states: $XDG_DATA_HOME/qolt, else ~/.local/share/qolt; empty
// when there is no home.
std::string default_state_dir();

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
// and closed: the previous save stays until then. A moment this program would not load again
// is not written. False with a message naming the file.
bool write_state_file(const std::string& path, const SavedMoment& moment, std::string* error);
// Reads and checks a state file: the moment, or why it was refused.
StateVerdict load_state_file(const std::string& path, SavedMoment& moment);
// stderr's message for a refusal of the file at `path`: "cannot load PATH: why".
std::string state_file_refusal_message(const std::string& path, const StateVerdict& verdict);
// The same as load_state_file, false with that message.
bool read_state_file(const std::string& path, SavedMoment& moment, std::string* error);

}  // namespace qolt
