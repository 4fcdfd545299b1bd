// Writes the game's icon, its figure blown up by whole numbers on a transparent square, as RGBA
// PNG files: the build makes the desktop's icons and the page's with it.
//   qolt_icons SIZE FILE [SIZE FILE]...
#include <cstdlib>
#include <iostream>
#include <string>

#include "host/headless/png_writer.hpp"
#include "host/icon.hpp"

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 != 1) {
    std::cerr << "usage: qolt_icons SIZE FILE [SIZE FILE]...\n";
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string size_text = argv[i];
    char* end = nullptr;
    const long size = std::strtol(size_text.c_str(), &end, 10);
    if (size_text.empty() || *end != '\0' || size < 16 || size > 1024) {
      std::cerr << "qolt_icons: the size needs a whole number from 16 to 1024, not '" << size_text << "'\n";
      return 2;
    }
    std::string error;
    const qolt::RgbaImage icon = qolt::figure_icon(static_cast<int>(size));
    if (!qolt::write_rgba_png(argv[i + 1], icon, &error)) {
      std::cerr << "qolt_icons: " << error << "\n";
      return 2;
    }
  }
  return 0;
}
