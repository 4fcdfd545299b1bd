#pragma once
// The window host as tests use it: the real-time host on the window's services, with both at
// hand, and its loop run by the test so that the test can act (push SDL events, look at the PC)
// between its passes. For test files built with SDL only.
#include <functional>
#include <memory>
#include <string>

#include "host/realtime_host.hpp"
#include "host/sdl/sdl_services.hpp"

namespace qolt::testing {

class WindowHost final {
 public:
  // `paced_from_start`: machine time is held back from the first pass on, for tests whose PC
  // draws no picture of its own.
  static std::unique_ptr<WindowHost> open(const SdlOptions& options, std::string* error, bool paced_from_start = false) {
    std::unique_ptr<SdlServices> services = SdlServices::open(options, error);
    if (!services) return nullptr;
    RealtimeOptions ro = realtime_options(options);
    if (paced_from_start) ro.run_to_first_picture = false;
    return std::unique_ptr<WindowHost>(new WindowHost(std::move(services), ro));
  }

  // Runs the session in the window until the host's loop ends; `between` is called before
  // every pass of it. Returns the exit status.
  int run(Session& session, const std::function<void(Session&)>& between = {}) {
    while (host_.mode() != HostMode::ended) {
      if (between) between(session);
      host_.step(session);
    }
    return host_.exit_status();
  }
  // One pass of the host's loop.
  void step(Session& session) { host_.step(session); }
  // Passes until the session's machine time reaches `t` (real time moves on with it).
  void run_to(Session& session, Nanos t) {
    while (session.now() < t && host_.mode() != HostMode::ended) host_.step(session);
  }

  RealtimeHost& host() { return host_; }
  bool rewinding() const { return host_.rewinding(); }
  SdlServices& services() { return *services_; }
  Window& window() { return services_->window(); }
  SdlAudio* audio() { return services_->audio(); }
  bool has_audio() { return services_->audio() != nullptr; }
  const Pacer& pacer() const { return host_.pacer(); }
  const StickState& stick() const { return host_.stick(); }

 private:
  WindowHost(std::unique_ptr<SdlServices> services, const RealtimeOptions& options)
      : services_(std::move(services)), host_(*services_, options) {}

  std::unique_ptr<SdlServices> services_;
  RealtimeHost host_;
};

}  // namespace qolt::testing
