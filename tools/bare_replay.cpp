// The least a window has to do to show what the game showed: replays a present log written by
// tools/present_log.so (see there) in a plain SDL window. At each logged moment it changes the
// rows of a 320x200 picture that the logged rectangles cover, scales those rectangles of the
// window from the picture as crisply as the game does (each changed row scaled across once,
// the window rows copied from it, and on the seams between two rows the two mixed, so that the
// same sums make the same pixels), and presents exactly the logged rectangles, as the game did. In between it
// sleeps as the game does, on the X connection (SDL_WaitEventTimeout elsewhere), and takes
// whatever events come, as any window must.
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
// Build (from the repository's root): g++ -std=c++20 -O3 -Isrc tools/bare_replay.cpp
//   src/host/sdl/x11_wait.cpp $(sdl2-config --cflags --libs) -lX11
#include <SDL.h>

#include <algorithm>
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

#include <memory>

#include "host/sdl/x11_wait.hpp"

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
    const bool direct = surface->format->BytesPerPixel == 4;
    if (direct) fit(whole.w, whole.h);
    for (const SDL_Rect& r : rects) {
      const int from = r.y * picture_h / whole.h;
      const int to = ((r.y + r.h - 1) * picture_h / whole.h) + 1;
      for (int y = from; y < to && y < picture_h; ++y) {
        std::uint32_t* row = &picture_[static_cast<std::size_t>(y) * picture_w];
        for (int x = 0; x < picture_w; ++x) row[x] = colour ^ static_cast<std::uint32_t>(x);
        if (direct) scale_across(y);
      }
    }
    if (direct) {
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
      for (const SDL_Rect& r : rects) scale(surface, r);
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
  // Where window row (or column) i of n takes its picture from, for a picture of m: the
  // picture pixel, and where the window pixel straddles the seam of two, the next one and its
  // share in 256ths. This is what makes the game's picture crisp (sharp blocks, blended seams)
  // rather than some rows thicker than others; showing the same pixels takes the same sums.
  struct Source {
    int first = 0, second = 0, share = 0;
  };
  static std::vector<Source> sources(int m, int n) {
    std::vector<Source> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const long from = static_cast<long>(i) * m, to = static_cast<long>(i + 1) * m;
      Source& o = out[static_cast<std::size_t>(i)];
      o.first = o.second = static_cast<int>(from / n);
      const long last = (to - 1) / n;
      if (n < m) {
        o.first = o.second = static_cast<int>(std::min((2L * i + 1) * m / (2L * n), static_cast<long>(m) - 1));
      } else if (last > o.first) {
        const long share = ((to - last * n) * 256 + m / 2) / m;
        if (share >= 256) {
          o.first = o.second = static_cast<int>(last);
        } else {
          o.second = static_cast<int>(last);
          o.share = static_cast<int>(share);
        }
      }
    }
    return out;
  }

  void fit(int w, int h) {
    if (w == window_w_ && h == window_h_) return;
    window_w_ = w;
    window_h_ = h;
    across_ = sources(picture_w, w);
    down_ = sources(picture_h, h);
    repeat_ = w % picture_w == 0 ? w / picture_w : 0;
    across_rows_.assign(static_cast<std::size_t>(w) * picture_h, 0);
    for (int y = 0; y < picture_h; ++y) scale_across(y);
  }

  // Picture row `y` scaled across the window, kept for the window rows that show it.
  void scale_across(int y) {
    const std::uint32_t* in = &picture_[static_cast<std::size_t>(y) * picture_w];
    std::uint32_t* out = &across_rows_[static_cast<std::size_t>(y) * static_cast<std::size_t>(window_w_)];
    switch (repeat_) {  // whole multiples: each pixel repeated, with the count known to the compiler
      case 1: return repeat<1>(in, out);
      case 2: return repeat<2>(in, out);
      case 3: return repeat<3>(in, out);
      case 4: return repeat<4>(in, out);
      default: break;
    }
    for (const Source& s : across_) *out++ = s.share ? mix(in[s.first], in[s.second], s.share) : in[s.first];
  }

  template <int K>
  static void repeat(const std::uint32_t* in, std::uint32_t* out) {
    for (int x = 0; x < picture_w; ++x, out += K) {
      for (int k = 0; k < K; ++k) out[k] = in[x];
    }
  }

  static std::uint32_t mix(std::uint32_t a, std::uint32_t b, int share) {
    const auto* pa = reinterpret_cast<const std::uint8_t*>(&a);
    const auto* pb = reinterpret_cast<const std::uint8_t*>(&b);
    std::uint32_t out = 0;
    auto* po = reinterpret_cast<std::uint8_t*>(&out);
    for (int i = 0; i < 4; ++i) po[i] = static_cast<std::uint8_t>((pa[i] * (256 - share) + pb[i] * share) >> 8);
    return out;
  }

  // The window rows of `r` from the picture rows they show: a copy of the row scaled across,
  // or on a seam the two rows mixed.
  void scale(SDL_Surface* surface, const SDL_Rect& r) {
    const int pitch = surface->pitch / 4;
    auto* base = static_cast<std::uint32_t*>(surface->pixels);
    const auto w = static_cast<std::size_t>(window_w_);
    for (int y = r.y; y < r.y + r.h; ++y) {
      const Source& s = down_[static_cast<std::size_t>(y)];
      auto* out = reinterpret_cast<std::uint8_t*>(base + static_cast<std::ptrdiff_t>(y) * pitch + r.x);
      const auto* a = reinterpret_cast<const std::uint8_t*>(&across_rows_[static_cast<std::size_t>(s.first) * w + r.x]);
      const std::size_t bytes = static_cast<std::size_t>(r.w) * 4;
      if (s.share == 0) {
        std::memcpy(out, a, bytes);
        continue;
      }
      const auto* b = reinterpret_cast<const std::uint8_t*>(&across_rows_[static_cast<std::size_t>(s.second) * w + r.x]);
      const auto keep = static_cast<std::uint16_t>(256 - s.share), take = static_cast<std::uint16_t>(s.share);
      for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>((a[i] * keep + b[i] * take) >> 8);
    }
  }

  SDL_Window* window_;
  std::vector<std::uint32_t> picture_;
  int window_w_ = 0, window_h_ = 0, repeat_ = 0;
  std::vector<Source> across_, down_;
  std::vector<std::uint32_t> across_rows_;  // each picture row scaled across the window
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
    // It sleeps as the game does: on the X connection, pumping SDL's events only after X woke
    // it (SDL's own wait pumps before and after every sleep).
    const std::unique_ptr<qolt::X11Wait> x11 = qolt::X11Wait::open(window);
    bool running = true;
    long shown = 0, late = 0;
    std::deque<Present>& presents = reader.presents();
    SDL_Event e;
    while (running) {
      if (presents.empty() && follow) reader.read_more();
      if (presents.empty()) {
        if (!follow) break;
        // Nothing logged yet that is due within the lag: look again then.
        if (x11) {
          if (x11->wait(static_cast<qolt::Nanos>(lag_ms) * 1'000'000))
            while (running && SDL_PollEvent(&e)) running = take(e);
        } else if (SDL_WaitEventTimeout(&e, lag_ms)) {
          running = take(e);
        }
        continue;
      }
      const Present p = std::move(presents.front());
      presents.pop_front();
      const std::int64_t due = origin + p.at;
      while (running) {
        const std::int64_t now = mono_ns();
        if (now >= due) break;
        if (x11) {
          if (x11->wait(due - now)) while (running && SDL_PollEvent(&e)) running = take(e);
          continue;
        }
        const int ms = static_cast<int>((due - now + 999'999) / 1'000'000);
        if (SDL_WaitEventTimeout(&e, ms)) running = take(e);
      }
      if (!x11) while (running && SDL_PollEvent(&e)) running = take(e);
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
