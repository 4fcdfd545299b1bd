#include "host/headless/stop_signals.hpp"

#include <initializer_list>

namespace qolt {

namespace {

volatile std::sig_atomic_t stop_request = 0;

extern "C" void ask_to_stop(int signal_number) { stop_request = signal_number; }

}  // namespace

const volatile std::sig_atomic_t* watch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = ask_to_stop;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the handler is used once; the next signal has its usual effect. SA_RESTART:
  // a write that a signal interrupts goes on, so that the outputs end whole. No call waits on
  // an output with no end in sight: a FIFO that nothing reads is refused when it is opened
  // (open_output).
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal_number, &action, nullptr);
  return &stop_request;
}

}  // namespace qolt
