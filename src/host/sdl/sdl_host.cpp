// The window host: the real-time host on SDL's services, and the real time of day.
#include "host/sdl/sdl_host.hpp"

#include <chrono>
#include <ctime>

#include "host/realtime_host.hpp"
#include "host/sdl/sdl_services.hpp"

namespace qolt {

namespace {

// The shared host with the window's services, which it owns.
class SdlHost final : public WindowHost {
 public:
  SdlHost(std::unique_ptr<SdlServices> services, const RealtimeOptions& options)
      : services_(std::move(services)), host_(*services_, options) {}

  int run(Session& session) override { return host_.run(session); }

 private:
  // Must stay declared before host_: members are built in declaration order and destroyed in
  // reverse, so host_ is constructed on services that exist and is gone before their destructor
  // shuts SDL down.
  std::unique_ptr<SdlServices> services_;
  RealtimeHost host_;
};

}  // namespace

std::unique_ptr<WindowHost> make_sdl_host(const SdlOptions& options, std::string* error) {
  std::unique_ptr<SdlServices> services = SdlServices::open(options, error);
  if (!services) return nullptr;
  return std::make_unique<SdlHost>(std::move(services), realtime_options(options));
}

// Carries over only what the shared host acts on; capture_dir is read by SdlServices::open, which
// gets the whole options.
RealtimeOptions realtime_options(const SdlOptions& options) {
  RealtimeOptions ro;
  ro.mute = options.mute;
  ro.joystick = options.joystick;
  ro.recorder = options.recorder;
  ro.volume = options.volume;
  ro.keys = options.keys;
  return ro;
}

Nanos real_time_of_day() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto since_second = now - std::chrono::system_clock::from_time_t(t);
  Nanos sub = std::chrono::duration_cast<std::chrono::nanoseconds>(since_second).count();
  // The standard lets to_time_t round or truncate; rounded up, the remainder is negative and
  // becomes 0 here.
  if (sub < 0) sub = 0;
  if (sub >= 1'000'000'000) sub = 999'999'999;
  // A leap second (tm_sec 60) counts as 59, keeping the result below 24 hours. 01:02:03 gives 3723
  // seconds.
  const Nanos seconds = (static_cast<Nanos>(local.tm_hour) * 60 + local.tm_min) * 60 + (local.tm_sec > 59 ? 59 : local.tm_sec);
  return seconds * 1'000'000'000 + sub;
}

}  // namespace qolt
