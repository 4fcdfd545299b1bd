/*
 * Builds the folder and file name for a capture, then hunts for a free name. An empty folder means
 * HOME is unset or not absolute. Nothing here creates a file or folder: the callback does, and its
 * `taken` flag decides between the next name and giving up.
 */
#include "host/capture_files.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qolt {

namespace {

// The pictures folder as ~/.config/user-dirs.dirs names it: XDG_PICTURES_DIR="$HOME/Pictures".
std::string pictures_dir_from_user_dirs(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file = (config && *config == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  int lines = 0;
  while (lines++ < 200 && std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    // The length test keeps the opening quote from passing as the closing one, which would make
    // the length below wrap round.
    if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    // A relative or empty value is skipped and the scan goes on, so the first absolute path wins.
    if (!value.empty() && value.front() == '/') return value;
  }
  return {};
}

}  // namespace

std::string default_capture_dir() {
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return {};
  std::string pictures = pictures_dir_from_user_dirs(home);
  if (pictures.empty()) pictures = std::string(home) + "/Pictures";
  return pictures + "/qolt";
}

std::string capture_file_name(std::tm t) {
  char name[64];
  // tm counts years from 1900 and months from 0: 126 and 11 give 2026-12.
  std::snprintf(name, sizeof name, "qolt-%04d-%02d-%02d-%02d%02d%02d.png", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return name;
}

bool save_under_free_name(const std::string& dir, const std::string& name, const CreateNewFile& create,
                          std::string& path, std::string& error) {
  const std::filesystem::path base(dir);
  const std::string stem = std::filesystem::path(name).stem().string();
  for (int n = 1; n < 1000; ++n) {
    path = (base / (n == 1 ? name : stem + "-" + std::to_string(n) + ".png")).string();
    bool taken = false;
    if (create(path, taken, error)) return true;
    if (!taken) return false;
  }
  error = "cannot save a picture in " + dir + ": the names " + name + " to " + stem + "-999.png are all taken";
  return false;
}

}  // namespace qolt
