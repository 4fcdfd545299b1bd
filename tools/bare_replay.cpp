// The least a window has to do to show what the game showed: replays a present log written by
// tools/present_log.so (see there) in a plain SDL window. At each logged moment it changes the
// rows of a 320x200 picture that the logged rectangles cover, scales those rectangles of the
// window from the picture (nearest pixel, a row scaled once and copied for the window rows that
// repeat it), and presents exactly the logged rectangles, as the game did. In between it
// sleeps in SDL_WaitEventTimeout and takes whatever events come, as any window must.
// tools/cpu_compare.sh runs it beside the game to compare their CPU use.
//
//   bare_replay --follow FILE [--lag MS] [--title NAME]
//   bare_replay --log FILE [--title NAME]
//
// --follow: the log of a program that is running now, read as it grows; each present is made
// MS milliseconds (default 100) after the logged one. When it has nothing more to show it
// looks at the log again every MS milliseconds. --log: a finished log, played from this
// program's own start (QOLT_EXEC_AT, the starter's wall clock at the exec as bash's
// $EPOCHREALTIME, or else this program's first line) with the logged times.
//
// The window is opened the way the game's window host does on a display without a graphics
// card: the same size as the logged one, resizable and high-DPI aware, and drawn through SDL's
// window surface (the window system's framebuffer, SDL_HINT_FRAMEBUFFER_ACCELERATION "0"),
// never through a renderer. After the last present of a finished log it waits for events
// until it is ended; SIGTERM or SIGINT end it cleanly either way.
//
// Build: g++ -std=c++17 -O2 bare_replay.cpp $(sdl2-config --cflags --libs)
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int picture_w = 320;
constexpr int picture_h = 200;

struct Present {
  std::int64_t at = 0;  // nanoseconds since the start
  char kind = 's';      // s: the whole window; r: the rectangles; R: a renderer's whole output
  int width = 0, height = 0;
  std::vector<SDL_Rect> rects;
};

std::int64_t mono_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// CLOCK_MONOTONIC at the program's start.
std::int64_t start_time() {
  const std::int64_t now = mono_ns();
  const char* exec_at = std::getenv("QOLT_EXEC_AT");
  if (!exec_at || !*exec_at) return now;
  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  const double since = static_cast<double>(real.tv_sec) + real.tv_nsec * 1e-9 - std::strtod(exec_at, nullptr);
  return since >= 0 && since < 60 ? now - static_cast<std::int64_t>(since * 1e9) : now;
}

// Reads a present log, all of it or as it grows.
class LogReader {
 public:
  bool open(const char* name) {
    fd_ = ::open(name, O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
  }
  ~LogReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Takes in the lines written since the last call.
  void read_more() {
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) break;
      pending_.append(chunk, static_cast<std::size_t>(n));
    }
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
      take_line(pending_.substr(start, end - start));
    }
    pending_.erase(0, start);
  }
  std::deque<Present>& presents() { return presents_; }
  // The logged program's start on CLOCK_MONOTONIC, or -1 before the log said it.
  std::int64_t start() const { return start_; }

 private:
  void take_line(const std::string& line) {
    std::istringstream words(line.substr(line.empty() ? 0 : 1));
    if (line.rfind("S ", 0) == 0) {
      std::string exec_at;
      long long loaded = 0, start = -1;
      int pid = 0;
      if (words >> exec_at >> loaded >> pid >> start) start_ = start;
      return;
    }
    if (line.rfind("P ", 0) != 0) return;
    Present p;
    std::string picture;
    int n = 0;
    long long at = 0;
    if (!(words >> at >> p.kind >> p.width >> p.height >> picture >> n)) return;
    p.at = at;
    for (int i = 0; i < n; ++i) {
      SDL_Rect r{};
      if (!(words >> r.x >> r.y >> r.w >> r.h)) break;
      p.rects.push_back(r);
    }
    presents_.push_back(std::move(p));
  }

  int fd_ = -1;
  std::string pending_;
  std::deque<Present> presents_;
  std::int64_t start_ = -1;
};

// False when the program is to end.
bool take(const SDL_Event& e) { return e.type != SDL_QUIT; }

class Replay {
 public:
  explicit Replay(SDL_Window* window) : window_(window), picture_(picture_w * picture_h, 0xFF000000u) {}

  // Changes the picture under the rectangles, scales them into the window and presents them.
  bool show(const Present& p) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
    if (!surface) return false;
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    std::vector<SDL_Rect> rects;
    if (p.kind == 'r') {
      for (const SDL_Rect& r : p.rects) {
        SDL_Rect c{};
        if (SDL_IntersectRect(&r, &whole, &c)) rects.push_back(c);
      }
    } else {
      rects.push_back(whole);
    }
    ++count_;
    // A new colour each time, so that the rows really change.
    const std::uint32_t colour = 0xFF000000u | ((count_ * 0x9E3779B1u) & 0x00FFFFFFu);
    for (const SDL_Rect& r : rects) {
      const int from = r.y * picture_h / whole.h;
      const int to = ((r.y + r.h - 1) * picture_h / whole.h) + 1;
      for (int y = from; y < to && y < picture_h; ++y) {
        std::uint32_t* row = &picture_[static_cast<std::size_t>(y) * picture_w];
        for (int x = 0; x < picture_w; ++x) row[x] = colour ^ static_cast<std::uint32_t>(x);
      }
    }
    if (surface->format->BytesPerPixel == 4) {
      fit_columns(whole.w);
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
      for (const SDL_Rect& r : rects) scale(surface, r, whole.h);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      // Another pixel layout: let SDL scale and convert.
      if (!source_) {
        source_ = SDL_CreateRGBSurfaceWithFormatFrom(picture_.data(), picture_w, picture_h, 32, picture_w * 4,
                                                     SDL_PIXELFORMAT_ARGB8888);
      }
      SDL_Rect all_picture{0, 0, picture_w, picture_h};
      SDL_Rect to = whole;
      if (source_) {
        SDL_SetClipRect(surface, nullptr);
        for (SDL_Rect r : rects) {
          SDL_SetClipRect(surface, &r);
          SDL_BlitScaled(source_, &all_picture, surface, &to);
        }
        SDL_SetClipRect(surface, nullptr);
      }
    }
    if (p.kind == 'r') return SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) == 0;
    return SDL_UpdateWindowSurface(window_) == 0;
  }

  ~Replay() {
    if (source_) SDL_FreeSurface(source_);
  }

 private:
  void fit_columns(int w) {
    if (static_cast<int>(from_x_.size()) == w) return;
    from_x_.resize(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) from_x_[static_cast<std::size_t>(x)] = x * picture_w / w;
  }

  // The window rows of `r` from the picture rows they show.
  void scale(SDL_Surface* surface, const SDL_Rect& r, int window_h) {
    const int pitch = surface->pitch / 4;
    auto* base = static_cast<std::uint32_t*>(surface->pixels);
    int last_source = -1;
    const std::uint32_t* last_row = nullptr;
    for (int y = r.y; y < r.y + r.h; ++y) {
      const int sy = y * picture_h / window_h;
      std::uint32_t* out = base + static_cast<std::ptrdiff_t>(y) * pitch + r.x;
      if (sy == last_source && last_row) {
        std::memcpy(out, last_row, static_cast<std::size_t>(r.w) * 4);
        continue;
      }
      const std::uint32_t* in = &picture_[static_cast<std::size_t>(sy) * picture_w];
      for (int x = 0; x < r.w; ++x) out[x] = in[from_x_[static_cast<std::size_t>(r.x + x)]];
      last_source = sy;
      last_row = out;
    }
  }

  SDL_Window* window_;
  std::vector<std::uint32_t> picture_;
  std::vector<int> from_x_;
  SDL_Surface* source_ = nullptr;
  std::uint32_t count_ = 0;
};

}  // namespace

void nap_ms(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1'000'000L};
  nanosleep(&t, nullptr);
}

int main(int argc, char** argv) {
  const std::int64_t own_start = start_time();
  const char* log = nullptr;
  bool follow = false;
  int lag_ms = 100;
  const char* title = "bare_replay";
  bool usage = argc < 2;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--log") && i + 1 < argc) log = argv[++i];
    else if (!std::strcmp(argv[i], "--follow") && i + 1 < argc) log = argv[++i], follow = true;
    else if (!std::strcmp(argv[i], "--lag") && i + 1 < argc) lag_ms = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--title") && i + 1 < argc) title = argv[++i];
    else usage = true;
  }
  if (usage || !log || lag_ms < 1) {
    std::fprintf(stderr, "usage: bare_replay --follow FILE [--lag MS] [--title NAME]\n"
                         "       bare_replay --log FILE [--title NAME]\n");
    return 2;
  }
  LogReader reader;
  if (!reader.open(log)) {
    std::fprintf(stderr, "bare_replay: cannot read %s\n", log);
    return 1;
  }
  reader.read_more();
  // A log being written may not have its first present yet: the window's size comes from it.
  for (int waited = 0; follow && reader.presents().empty() && waited < 30'000; waited += 50) {
    nap_ms(50);
    reader.read_more();
  }
  if (reader.presents().empty() || (follow && reader.start() < 0)) {
    std::fprintf(stderr, "bare_replay: no presents in %s\n", log);
    return 1;
  }
  // Where the logged times count from, on this program's clock.
  const std::int64_t origin = follow ? reader.start() + static_cast<std::int64_t>(lag_ms) * 1'000'000 : own_start;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_replay: %s\n", SDL_GetError());
    return 1;
  }
  const Present& first = reader.presents().front();
  SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, first.width,
                                        first.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window || !SDL_GetWindowSurface(window)) {
    std::fprintf(stderr, "bare_replay: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  int status = 0;
  {
    Replay replay(window);
    bool running = true;
    long shown = 0, late = 0;
    std::deque<Present>& presents = reader.presents();
    SDL_Event e;
    while (running) {
      if (presents.empty() && follow) reader.read_more();
      if (presents.empty()) {
        if (!follow) break;
        // Nothing logged yet that is due within the lag: look again then.
        if (SDL_WaitEventTimeout(&e, lag_ms)) running = take(e);
        continue;
      }
      const Present p = std::move(presents.front());
      presents.pop_front();
      const std::int64_t due = origin + p.at;
      while (running) {
        const std::int64_t now = mono_ns();
        if (now >= due) break;
        const int ms = static_cast<int>((due - now + 999'999) / 1'000'000);
        if (SDL_WaitEventTimeout(&e, ms)) running = take(e);
      }
      while (running && SDL_PollEvent(&e)) running = take(e);
      if (!running) break;
      if (mono_ns() - due > 5'000'000) ++late;
      if (!replay.show(p)) {
        std::fprintf(stderr, "bare_replay: %s\n", SDL_GetError());
        status = 1;
        break;
      }
      ++shown;
    }
    std::fprintf(stderr, "bare_replay: %ld presents replayed, %ld of them more than 5 ms late\n", shown, late);
    while (running && SDL_WaitEvent(&e)) running = take(e);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
