#include "host/headless/stop_signals.hpp"

namespace qolt {

namespace {

volatile std::sig_atomic_t stop_request = 0;

extern "C" void ask_to_stop(int signal_number) { stop_request = signal_number; }

}  // namespace

const volatile std::sig_atomic_t* watch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = ask_to_stop;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the handler is used once; the next signal has its usual effect.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return &stop_request;
}

}  // namespace qolt
