#pragma once
// The window lives in a program of its own beside this one, so that a headless run loads none of
// the window's libraries: when a window is asked for, `qolt` hands its command line over to it.
#include <string>

namespace qolt {

// Where the window program is: in the folder of the running program. Empty when this build has
// no window.
std::string window_program_path();

// Replaces this process with the window program, run with the same arguments (the process, its
// id and its exit status stay the ones the caller started). Returns only when that cannot be
// done: it then says why on stderr and returns the exit status to end with.
int hand_over_to_window(char** argv);

}  // namespace qolt
