#include "host/sdl/x11_wait.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <ctime>

namespace qolt {

struct X11Wait::Connection {
  Display* display = nullptr;
  int fd = -1;
};

X11Wait::X11Wait(std::unique_ptr<Connection> c) : c_(std::move(c)) {}
X11Wait::~X11Wait() = default;

std::unique_ptr<X11Wait> X11Wait::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) {
    return nullptr;
  }
  auto c = std::make_unique<Connection>();
  c->display = info.info.x11.display;
  c->fd = ConnectionNumber(c->display);
  if (c->fd < 0) return nullptr;
  return std::unique_ptr<X11Wait>(new X11Wait(std::move(c)));
}

bool X11Wait::wait(Nanos duration) {
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  // Sends what is buffered and moves what X has read already into its queue: an event read
  // along with the reply to the last picture's sync would not wake a poll of the socket.
  if (XPending(c_->display) > 0) return true;
  if (duration <= 0) return false;
  pollfd p{c_->fd, POLLIN, 0};
  const timespec t{static_cast<time_t>(duration / 1'000'000'000), static_cast<long>(duration % 1'000'000'000)};
  const int ready = ppoll(&p, 1, &t, nullptr);
  return ready != 0;  // an error (a signal) counts as something to look at
}

}  // namespace qolt
