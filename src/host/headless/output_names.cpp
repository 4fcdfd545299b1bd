/*
 * Decides before a run whether its output names clash, by comparing names pairwise with same_file.
 * check_output_names first tests the trace and sound names against the script, the starting state
 * and each other, then walks the script's events and tests the file each would write. It stops at
 * the first clash, so the message tells of one only. Nothing is created or opened here, and the
 * answer holds for the file system as it stands at the call.
 */
#include "host/headless/output_names.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "host/state_file.hpp"

namespace qolt {

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  const bool a_there = ::stat(a.c_str(), &sa) == 0;
  const bool b_there = ::stat(b.c_str(), &sb) == 0;
  // Device and inode together identify a file, so hard links and symbolic links to it match
  // however the names are spelt.
  if (a_there && b_there) return S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (a_there != b_there) return false;
  std::error_code ea, eb;
  // With neither file there, paths are compared instead: "shots/../a.png" and "a.png" both become
  // the current directory's "a.png". If resolving fails, the names must match letter for letter.
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  if (ea || eb) return a == b;
  return pa == pb;
}

bool check_output_names(const RunFiles& files, const std::vector<ScriptEvent>& events, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  struct Named {
    const char* option;
    const std::string& name;
  };
  const Named outputs[] = {{"--trace", files.trace}, {"--audio", files.audio}};
  for (const Named& out : outputs) {
    if (!out.name.empty() && same_file(out.name, files.script))
      return fail(std::string(out.option) + " " + printable_name(out.name) + " is the script itself");
    if (!out.name.empty() && !files.start_state.empty() && same_file(out.name, files.start_state))
      return fail(std::string(out.option) + " " + printable_name(out.name) + " is the save state the run starts from");
  }
  if (!files.trace.empty() && !files.audio.empty() && same_file(files.trace, files.audio))
    return fail("--trace and --audio name the same file " + printable_name(files.audio));
  for (const ScriptEvent& ev : events) {
    // A `from` line names a file that is read, not written.
    if (ev.file.empty() || ev.is(ScriptEvent::Command::from)) continue;
    const std::string what = "script " + std::to_string(ev.line) + ": " +
                             (ev.is(ScriptEvent::Command::screenshot) ? "screenshot "
                              : ev.is(ScriptEvent::Command::state)    ? "state "
                                                                      : "save ") +
                             printable_name(ev.file);
    if (same_file(ev.file, files.script)) return fail(what + " would be written over the script itself");
    if (!files.start_state.empty() && same_file(ev.file, files.start_state))
      return fail(what + " would be written over the save state the run starts from");
    if (ev.is(ScriptEvent::Command::save)) {
      if (const std::string blocked_by = save_blocked_by(ev.file); !blocked_by.empty())
        return fail(what + " is " + blocked_by + ", not a file to save over");
    }
    for (const Named& out : outputs) {
      if (!out.name.empty() && same_file(ev.file, out.name)) return fail(what + " is the " + out.option + " file");
    }
  }
  return true;
}

}  // namespace qolt
