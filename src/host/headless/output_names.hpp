#pragma once
// The headless runner's files told apart before the run: no output may be written over the
// script it runs or the save state it starts from, and the trace, the sound and the script's
// screenshots and states may not share a file (a screenshot or state line may name a file
// that an earlier one wrote: the later one replaces it). A save line's name must be free, a
// regular file or a link to one: a save replaces only a file.
#include <string>
#include <vector>

#include "host/headless/script.hpp"

namespace qolt {

struct RunFiles {
  std::string script;
  std::string trace;  // empty: none
  std::string audio;  // empty: none
  std::string start_state;  // --load or the script's 'from' file; empty: none
};

// True when the two names lead to the same regular file, or to the same place where neither
// is there yet (links and "." and ".." resolved). Devices and FIFOs are never "the same":
// writing twice to /dev/null harms nothing.
bool same_file(const std::string& a, const std::string& b);

// False with a message when an output would overwrite the script, the state the run starts
// from or another output, or a save would replace what is not a file.
bool check_output_names(const RunFiles& files, const std::vector<ScriptEvent>& events, std::string* error);

}  // namespace qolt
