// Fuzzes the headless runner's script reader.
//
// Checked beside what the sanitizers catch: a script is either read whole, with its events in
// order of time and of line, each with arguments in range, and its events written back as
// script lines read again as the very same events; or refused with a message "script N: ..."
// where N is a line of the script that holds something besides a comment, and the message is
// one short line of printable text whatever the script held.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/script.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "script_fuzz: %s\n", what);
  std::abort();
}

// The lines of the text as the reader counts them.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line holds words unless it is blank or its first word starts a comment.
bool has_words(const std::string& line) {
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r') continue;
    return c != '#';
  }
  return false;
}

bool same_event(const qolt::ScriptEvent& a, const qolt::ScriptEvent& b) {
  return a.command == b.command && a.at == b.at && a.kind == b.kind && a.key == b.key && a.x == b.x && a.y == b.y &&
         a.button == b.button && a.down == b.down && a.file == b.file && a.start_time_of_day == b.start_time_of_day &&
         a.speed == b.speed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = lines_of(text);

  std::vector<qolt::ScriptEvent> events;
  qolt::ScriptError error;
  bool ok = false;
  try {
    ok = qolt::parse_script(text, events, error);
  } catch (...) {
    fail("parse_script threw");
  }

  if (ok) {
    qolt::Nanos last = 0;
    int last_line = 0;
    for (const qolt::ScriptEvent& e : events) {
      if (e.at < last) fail("events out of time order");
      if (e.line <= last_line || e.line > static_cast<int>(lines.size())) fail("event on a line out of order");
      if (!has_words(lines[static_cast<std::size_t>(e.line - 1)])) fail("event on a blank line");
      if (e.is(qolt::ScriptEvent::Command::screenshot) || e.is(qolt::ScriptEvent::Command::state)) {
        if (e.file.empty()) fail("file event without a file");
      } else if (e.is(qolt::ScriptEvent::Command::input)) {
        switch (e.kind) {
          case qolt::InputEvent::Kind::key:
            if (e.key.empty() || e.key.size() > 2) fail("key event without a key string");
            break;
          case qolt::InputEvent::Kind::joystick:
            if (e.x < 0 || e.x > 255 || e.y < 0 || e.y > 255) fail("joystick reading out of range");
            break;
          case qolt::InputEvent::Kind::button:
            if (e.button != 0 && e.button != 1) fail("no such button");
            break;
          case qolt::InputEvent::Kind::end:
            break;
        }
      }
      last = e.at;
      last_line = e.line;
    }
    // Written back and read again: the same events.
    std::string again;
    for (const qolt::ScriptEvent& e : events) again += qolt::format_script_line(e);
    std::vector<qolt::ScriptEvent> back;
    if (!qolt::parse_script(again, back, error)) fail("the events written back were refused");
    if (back.size() != events.size()) fail("the events written back read as another number of events");
    for (std::size_t i = 0; i < events.size(); ++i)
      if (!same_event(events[i], back[i])) fail("an event written back read as another event");
    return 0;
  }

  if (error.line < 1 || error.line > static_cast<int>(lines.size())) fail("error on a line that does not exist");
  if (!has_words(lines[static_cast<std::size_t>(error.line - 1)])) fail("error on a blank line");
  const std::string message = error.message();
  const std::string prefix = "script " + std::to_string(error.line) + ": ";
  if (message.compare(0, prefix.size(), prefix) != 0 || message.size() == prefix.size())
    fail("error message not of the form 'script N: ...'");
  for (char c : message)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f) fail("a control byte in the message");
  if (message.size() > 256) fail("an error message longer than 256 bytes");
  return 0;
}
