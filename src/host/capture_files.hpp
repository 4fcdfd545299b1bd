#pragma once
// Where the window keeps the pictures the player captures: a `qolt` folder in the pictures
// folder the desktop names (XDG_PICTURES_DIR in ~/.config/user-dirs.dirs), made on first use;
// one file per picture, named for the moment it was taken, never over another.
#include <ctime>
#include <string>

namespace qolt {

// $XDG_PICTURES_DIR/qolt, else ~/Pictures/qolt; empty when there is no home.
std::string default_capture_dir();
// "qolt-2026-12-21-141503.png" for that local time.
std::string capture_file_name(std::tm local);
// `dir`/`name`, or with "-2", "-3"... before ".png" when that file is there already.
std::string free_capture_path(const std::string& dir, const std::string& name);

}  // namespace qolt
