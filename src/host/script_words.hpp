#pragma once
// The words of the script language that recordings are written in and the headless runner
// reads: times in seconds, key words, the time of day and speed of a `machine` line, and the
// lines of input events. Shared by every host's recorder and by the script reader.
#include <string>

#include "session/input_event.hpp"

namespace qolt {

// Seconds with nine decimals ("3.488000000"): exact to the nanosecond.
std::string seconds_text(Nanos t);
// "HH:MM:SS.nnnnnnnnn".
std::string time_of_day_text(Nanos time_of_day);

// The key string of a script key word: a character ("q"), a name ("space", "f1", "left"...),
// or bytes written "\xHH" (one character other than NUL, or "\x00" and a scan code other than
// 0: a lone NUL is no key of the PC's keyboard); empty if unknown.
std::string key_string_for(const std::string& name);
// The script word for a key string, the inverse of key_string_for: the character itself when it
// is printable and plain, the key's name when it has one, else its bytes as "\xHH".
std::string key_word_for(const std::string& key);

// A plain decimal number: digits, and optionally a point and more digits ("3", "0.25"); no
// sign, blank, exponent or hexadecimal. False if the word is not one.
bool parse_plain_decimal(const std::string& word, double& out);
// A speed factor as a `machine` line or an option gives it: a plain decimal from
// PcConfig::min_speed to PcConfig::max_speed. False if it is not one.
bool parse_speed(const std::string& word, double& out);
// "0.01 to 1000": the range of speed factors, for messages.
std::string speed_range_text();

// A file name as a script line writes it: as it is when it is a plain word, else in double
// quotes, with \" for a quote and \\ for a backslash (names with a blank, a '#', a quote or a
// backslash).
std::string file_word_for(const std::string& name);

// A word of the user's, for a message: in single quotes, at most 32 bytes of it (then "..."),
// every byte outside printable ASCII as \xHH, so that a long or binary word stays one short
// line on the terminal.
std::string quoted_word(const std::string& word);
// A file name for a message: control bytes as \xHH, the rest as it is.
std::string printable_name(const std::string& name);

// The script line of an input event, newline included (times with nine decimals).
std::string input_line(const InputEvent& event);
// The first line of a recording: the time of day the machine starts at and its speed (written
// so that it reads back to the last bit).
std::string machine_line(Nanos start_time_of_day, double speed);
// The line after it in a recording that starts from a save state: the state's file name.
std::string from_line(const std::string& state_file);

}  // namespace qolt
