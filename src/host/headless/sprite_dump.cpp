// Writes the game's 24 pictures as indexed PNG files, built exactly as start-up builds them.
#include "host/headless/sprite_dump.hpp"

#include <filesystem>
#include <system_error>

#include "host/headless/png_writer.hpp"
#include "platform/catalogue.hpp"
#include "platform/errors.hpp"
#include "platform/machine_time.hpp"
#include "platform/screen.hpp"

namespace qolt {

// The pictures are all built in memory before the disk is touched, so a failed build leaves no
// folder or file behind. A failed write ends the loop at once, and the files written before it
// stay.
bool dump_sprites(const std::string& dir, std::string* error) {
  MachineTime time(0, 1.0);
  Screen screen(time);
  screen.set_mode(ScreenMode::graphics256);
  SpriteCatalogue catalogue;
  try {
    build_catalogue(screen, catalogue);
  } catch (const IllegalFunctionCall& e) {
    if (error) *error = std::string("building the pictures failed: ") + e.what();
    return false;
  }

  // A folder that is there already is no failure: create_directories then returns false but leaves
  // ec clear, so ec is tested and not the result.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (error) *error = "cannot create " + dir + ": " + ec.message();
    return false;
  }
  for (int i = 0; i < sprite_count; ++i) {
    const auto id = static_cast<SpriteId>(i);
    const SpriteImage& sprite = catalogue[id];
    IndexedImage image;
    image.width = sprite.width();
    image.height = sprite.height();
    image.palette = default_palette();
    image.pixels.reserve(static_cast<std::size_t>(image.width * image.height));
    // Row after row, so pixel (x, y) lands at index y * width + x: in a picture 10 wide, (3, 2) is
    // entry 23.
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) image.pixels.push_back(sprite.pixel(x, y));
    const std::string path = (std::filesystem::path(dir) / (std::string(sprite_name(id)) + ".png")).string();
    if (!write_indexed_png(path, image, error)) return false;
  }
  return true;
}

}  // namespace qolt
