#pragma once
// Where the window keeps the pictures the player captures: a `qolt` folder in the pictures
// folder the desktop names (XDG_PICTURES_DIR in ~/.config/user-dirs.dirs), made on first use;
// one file per picture, named for the moment it was taken, never over another.
#include <ctime>
#include <functional>
#include <string>

namespace qolt {

// $XDG_PICTURES_DIR/qolt, else ~/Pictures/qolt; empty when there is no home.
std::string default_capture_dir();
// "qolt-2026-12-21-141503.png" for that local time.
std::string capture_file_name(std::tm local);
// Where a picture is created, and whether the name was free: `create(path, taken, error)`
// makes the file only when nothing is at `path` (O_EXCL), and sets `taken` when something was.
using CreateNewFile = std::function<bool(const std::string& path, bool& taken, std::string& error)>;

// Saves a picture under the first free one of `dir`/`name`, `name` with "-2", "-3"... before
// ".png" (up to "-999"), each name tried by `create` itself, so that two windows capturing in
// the same second never write over each other: the later takes the next name. True with the
// file's `path`; false with `create`'s message, or when every name is taken.
bool save_under_free_name(const std::string& dir, const std::string& name, const CreateNewFile& create,
                          std::string& path, std::string& error);

}  // namespace qolt
