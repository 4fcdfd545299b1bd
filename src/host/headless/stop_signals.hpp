#pragma once
// Ctrl+C (SIGINT), SIGTERM, SIGHUP (the terminal closed) and SIGQUIT (Ctrl+\) for the headless
// runner: the first asks the run to stop cleanly (see HeadlessOptions::stop_request); a second
// one ends the program at once, as usual.
#include <csignal>

namespace qolt {

// Installs the handlers; returns the flag they set to the signal's number.
const volatile std::sig_atomic_t* watch_stop_signals();

}  // namespace qolt
