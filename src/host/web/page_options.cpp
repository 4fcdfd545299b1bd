/*
 * Turns the page's query text into a PageOptions. The text is cut at each & and then at the first
 * =, both halves are unescaped, and the name picks the field to set. Switches share one reader,
 * which reports bad values as warnings instead of failing, so parsing runs through to the end.
 * When an option is repeated, the later valid one wins.
 */
#include "host/web/page_options.hpp"

#include "host/script_words.hpp"

namespace qolt {

namespace {

// -1 marks a character that is no hex digit; unescape tests for it before it combines two digits.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An address part with its escapes (%41, +) undone.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      // %41 gives 4 * 16 + 1 = 65, an A. An escape that is cut short or has a wrong digit is kept
      // as plain text.
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// A switch: given alone or as 1/true/yes/on, or turned off by 0/false/no/off.
bool read_switch(const std::string& name, const std::string& value, bool given_alone, bool& out,
                 std::vector<std::string>& warnings) {
  // An empty value after = is not the same as the name alone: "mute" turns it on, "mute=" gets the
  // warning.
  if (given_alone || value == "1" || value == "true" || value == "yes" || value == "on") {
    out = true;
    return true;
  }
  if (value == "0" || value == "false" || value == "no" || value == "off") {
    out = false;
    return true;
  }
  warnings.push_back(name + " is on or off (" + name + ", " + name + "=1 or " + name + "=0), not '" + value + "'");
  return false;
}

}  // namespace

PageOptions parse_page_options(std::string_view query) {
  PageOptions o;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (part.empty()) continue;
    // Split before unescaping, so an escaped & or = (%26, %3D) stays part of its name or value.
    const std::size_t eq = part.find('=');
    const bool alone = eq == std::string_view::npos;
    const std::string name = unescape(part.substr(0, eq));
    const std::string value = alone ? std::string{} : unescape(part.substr(eq + 1));
    if (name == "speed") {
      if (!parse_speed(value, o.speed)) {
        o.warnings.push_back("speed needs a factor from " + speed_range_text() + ", not '" + value + "'; running at 1");
      }
    } else if (name == "mute") {
      read_switch(name, value, alone, o.mute, o.warnings);
    } else if (name == "nojoystick") {
      bool off = false;
      // The option is worded the other way round from the field: nojoystick=0 reads as off = false
      // and leaves the joystick on.
      if (read_switch(name, value, alone, off, o.warnings)) o.joystick = !off;
    } else if (name == "noaspect") {
      bool off = false;
      if (read_switch(name, value, alone, off, o.warnings)) o.aspect = !off;
    } else if (name == "record") {
      read_switch(name, value, alone, o.record, o.warnings);
    } else {
      o.warnings.push_back("unknown option '" + name + "' (the options are speed, mute, nojoystick, noaspect, record)");
    }
  }
  return o;
}

}  // namespace qolt
