#pragma once
// The window lives in a program of its own, so that a headless run loads none of the window's
// libraries: when a window is asked for, `qolt` hands its command line over to it.
#include <string>
#include <vector>

namespace qolt {

// Where the window program may be, for `qolt` running as `self` (its full path), in the order
// they are tried: beside it (the build folder), then the installed program's place relative to
// `self`'s folder, `relative_from_bin` (the libexec folder beside the bin folder of the same
// prefix). Empty when `self` has no folder.
std::vector<std::string> window_program_candidates(const std::string& self, const std::string& name,
                                                   const std::string& relative_from_bin);

// Where the window program is: the first candidate that is an executable file, else the first
// candidate (so that the error names a place). Empty when this build has no window.
std::string window_program_path();

// Replaces this process with the window program, run with the same arguments (the process, its
// id and its exit status stay the ones the caller started). Returns only when that cannot be
// done: it then says why on stderr and returns the exit status to end with.
int hand_over_to_window(char** argv);

}  // namespace qolt
