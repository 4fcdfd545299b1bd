#pragma once
// Writes the game's 24 pictures as indexed PNG files, for people who want to look at them.
#include <string>

namespace qolt {

// Builds the catalogue on a fresh emulated screen and writes DIR/<name>.png for each picture.
bool dump_sprites(const std::string& dir, std::string* error);

}  // namespace qolt
