#pragma once
// The window host as tests use it: the real-time host on the window's services, with both at
// hand. For test files built with SDL only.
#include <memory>
#include <string>

#include "host/realtime_host.hpp"
#include "host/sdl/sdl_services.hpp"

namespace qolt::testing {

class WindowHost final : public Host {
 public:
  static constexpr Nanos sync_interval = RealtimeHost::sync_interval;

  // `paced_from_start`: machine time is held back from the first sync on, for tests whose PC
  // draws no picture of its own.
  static std::unique_ptr<WindowHost> open(const SdlOptions& options, std::string* error, bool paced_from_start = false) {
    std::unique_ptr<SdlServices> services = SdlServices::open(options, error);
    if (!services) return nullptr;
    RealtimeOptions ro = realtime_options(options);
    if (paced_from_start) ro.run_to_first_picture = false;
    return std::unique_ptr<WindowHost>(new WindowHost(std::move(services), ro));
  }

  Nanos sync(Pc& pc, Nanos now) override { return host_.sync(pc, now); }
  void sound(const SoundEntry& entry) override { host_.sound(entry); }
  void error_stop(Pc& pc, const std::string& message) override { host_.error_stop(pc, message); }

  void watch(Game& game) { host_.watch(game); }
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
