#pragma once
// The page's hooks for tests and for the curious at the browser's console: the game state, the
// emulated screen's palette indices, the joystick the host hands over. They
// read the game that runs now; web_main tells them which one that is.

namespace qolt {

struct Game;
class RealtimeHost;
class TextRecorder;

// The game (and its host) the hooks read from now on; nullptr when none runs.
void set_hooked_game(const Game* game, RealtimeHost* host);
// The recording the page downloads (the last session's until the next one starts).
void set_hooked_recording(const TextRecorder* recording);

}  // namespace qolt
