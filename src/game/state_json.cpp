#include "game/state_json.hpp"

#include <cmath>
#include <cstdio>

namespace qolt {

std::string exact_decimal(float v) {
  if (!std::isfinite(v)) return "null";
  char buf[256];
  // A float's exact value has at most 149 decimals; its double has the same value.
  std::snprintf(buf, sizeof buf, "%.150f", static_cast<double>(v));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

namespace {
void append_string(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

std::string seconds_text(Nanos t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld.%09lld", static_cast<long long>(t / MachineTime::second),
                static_cast<long long>(t % MachineTime::second));
  return buf;
}
}  // namespace

std::string state_json(const Game& g, bool with_text) {
  std::string out = "{";
  bool first = true;
  auto key = [&](const char* name) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += name;
    out += "\":";
  };
  struct Writer {
    std::string& out;
    decltype(key)& k;
    void operator()(const char* name, const float& v) const {
      k(name);
      out += exact_decimal(v);
    }
    void operator()(const char* name, const std::string& v) const {
      k(name);
      append_string(out, v);
    }
  };
  for_each_field(g.s, Writer{out, key});
  key("n");
  out += std::to_string(g.world_updates);
  key("t");
  out += seconds_text(g.pc.time().now());
  const bool text = g.pc.screen().mode() == ScreenMode::text;
  key("mode");
  out += text ? "\"text\"" : "\"graphics\"";
  if (with_text && text) {
    key("text");
    out += '[';
    bool first_line = true;
    for (const std::string& line : g.pc.screen().text_lines()) {
      if (!first_line) out += ',';
      first_line = false;
      append_string(out, line);
    }
    out += ']';
  }
  out += '}';
  return out;
}

}  // namespace qolt
