/* QOLT as a library: sessions of the game that a program steps, reads, copies and saves, for
 * agents, search and batch runs. A plain C interface: any language that loads a shared
 * library can use it (the Python package `qolt` does, through ctypes).
 *
 * A session is the game on its emulated PC in machine time: nothing runs between calls, and
 * the same configuration and the same calls give the same game, bit for bit, on any machine.
 * A session may be used from one thread at a time; different sessions from different threads
 * at once (qolt_pool_step does that for you).
 *
 * Errors: a function that fails returns NULL or a negative QOLT_E_* code and leaves a message
 * for this thread in qolt_last_error(). */
#ifndef QOLT_QOLT_H
#define QOLT_QOLT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QOLT_BUILDING_LIBRARY)
#define QOLT_API __attribute__((visibility("default")))
#else
#define QOLT_API
#endif

/* The interface's version: grows when functions or fields are added; a change that breaks a
 * caller changes the library's soname instead. */
#define QOLT_ABI_VERSION 1
QOLT_API uint32_t qolt_abi_version(void);
/* The game's version, "1.0.0". */
QOLT_API const char* qolt_version(void);
/* The message of the last failure on this thread ("" when none). */
QOLT_API const char* qolt_last_error(void);

/* Failures. */
#define QOLT_E_ARGUMENT (-1) /* a null pointer, a value out of range, an unknown name */
#define QOLT_E_STATE (-2)    /* state bytes that are damaged, cut, foreign or newer */
#define QOLT_E_SPACE (-3)    /* the caller's buffer is too small */
#define QOLT_E_NONE (-4)     /* the session has no such thing (a recording after a load) */

/* ---- Making sessions ------------------------------------------------------------------- */

#define QOLT_GAME_A 0
#define QOLT_GAME_B 1
#define QOLT_START_MENU 0 /* the session stands at machine time 0, before the title */
#define QOLT_START_PLAY 1 /* the menu is pressed through: the first world update of phase 1 */

typedef struct qolt_config {
  uint32_t size;                /* sizeof(qolt_config): set by qolt_config_init */
  int32_t game;                 /* QOLT_GAME_A or QOLT_GAME_B (with QOLT_START_PLAY) */
  int32_t start;                /* QOLT_START_MENU or QOLT_START_PLAY */
  int32_t joystick;             /* 1: a joystick centred at 75, 75 is plugged in from start-up */
  int64_t start_time_of_day_ns; /* the machine's clock at start-up, 0 .. 24 h (ns) */
  double speed;                 /* the machine's speed factor, 0.01 .. 1000 */
  int32_t hash_trace;           /* 1: every trace line is folded into qolt_trace_hash */
  int32_t record;               /* 1: the input is kept for qolt_recording */
  /* A step gives up when this much machine time passes without a world update (the game is
   * then not in play: the menu, the options, the quit screen). */
  int64_t update_gap_ns;
} qolt_config;

/* The defaults: game A, in play, a joystick, 12:00:00, speed 1, no trace hash, no recording,
 * a 30 s gap. */
QOLT_API void qolt_config_init(qolt_config* config);
/* The machine of a script's `machine` line (its start time and speed; the defaults without
 * one), starting at the menu with no joystick: what `qolt --headless --script` plays it on. */
QOLT_API int qolt_config_from_script(qolt_config* config, const char* text, size_t size);

typedef struct qolt_session qolt_session;

QOLT_API qolt_session* qolt_new(const qolt_config* config);
QOLT_API void qolt_free(qolt_session* session);
/* An exact copy: it goes on as the original would, given the same calls. */
QOLT_API qolt_session* qolt_copy(const qolt_session* session);

/* The moment as QOLT's state file holds it (what the window's F5, `save` lines and
 * `qolt --headless --load` write and read). Returns the file's size; the bytes are written
 * only when `capacity` holds them (call with capacity 0 to learn the size). */
QOLT_API int64_t qolt_save(const qolt_session* session, void* bytes, size_t capacity);
/* A session at the moment of a state file's bytes. Of `config` only hash_trace and
 * update_gap_ns count (NULL: the defaults); the machine comes from the bytes. */
QOLT_API qolt_session* qolt_load(const void* bytes, size_t size, const qolt_config* config);

/* ---- Stepping -------------------------------------------------------------------------- */

/* What a step ended with. */
#define QOLT_STEP_DONE 0      /* every world update asked for started */
#define QOLT_STEP_GAME_OVER 1 /* the last life was lost: the step stopped at that update */
#define QOLT_STEP_IDLE 2      /* update_gap_ns passed without a world update: not in play */
#define QOLT_STEP_ENDED 3     /* the program ended (the quit screen) */
#define QOLT_STEP_ERROR 4     /* the program stopped with an error (qolt_last_error) */

/* Buttons of the joystick, held or not. */
#define QOLT_BUTTON_A 1 /* run */
#define QOLT_BUTTON_B 2 /* jump */

/* Holds the stick at readings x, y (0..255) and the buttons as given from now on, exactly:
 * the game sees a button only if it is down at a clock tick (18.2 a second), so a press
 * shorter than about six ticks may pass unseen. Only changes reach the PC. */
QOLT_API int qolt_set_input(qolt_session* session, int x, int y, unsigned buttons);
/* Presses one key: a script key word ("space", "q", "4", "f1", "\x00\x47"). */
QOLT_API int qolt_press_key(qolt_session* session, const char* key_word);
/* Runs until `updates` more world updates have started, with the input as it stands.
 * Returns a QOLT_STEP_* value, or a negative error. */
QOLT_API int qolt_step(qolt_session* session, uint64_t updates);
/* Runs until machine time `t_ns` (for replaying input at its own instants). */
QOLT_API int qolt_advance_to(qolt_session* session, int64_t t_ns);

/* The actions of play: what a player does with the joystick. */
enum qolt_action {
  QOLT_STAND = 0,
  QOLT_WALK_LEFT = 1,
  QOLT_WALK_RIGHT = 2,
  QOLT_RUN_LEFT = 3,
  QOLT_RUN_RIGHT = 4,
  QOLT_JUMP = 5,
  QOLT_JUMP_LEFT = 6,
  QOLT_JUMP_RIGHT = 7,
  QOLT_ACTION_COUNT = 8
};
/* The action's name ("walk_left") and what it does with the joystick; NULL when unknown. */
QOLT_API const char* qolt_action_name(int action);
QOLT_API const char* qolt_action_meaning(int action);
/* The joystick an action holds: readings and buttons. */
QOLT_API int qolt_action_input(int action, int* x, int* y, unsigned* buttons);
/* Steps `updates` world updates holding `action`. A button it presses stays down at least
 * 330 ms of machine time (six clock ticks), as the window keeps a tap, so that a jump of a
 * single step is seen; it is let go at that instant when a later action no longer holds it. */
QOLT_API int qolt_step_action(qolt_session* session, int action, uint64_t updates);

/* What a step of play ended with, and what a player's program looks at after it. */
typedef struct qolt_outcome {
  int32_t status;         /* QOLT_STEP_* */
  float score;            /* score_1 */
  float lives;            /* spare lives: -1 once the last is lost */
  uint32_t reserved;
  uint64_t world_updates; /* since start-up */
} qolt_outcome;

/* What qolt_play and qolt_pool_step write for each session after its step. */
#define QOLT_OBS_NONE 0
#define QOLT_OBS_INDEXED 1 /* 64,000 bytes a session */
#define QOLT_OBS_RGB 2     /* 192,000 bytes a session */
#define QOLT_OBS_NUMBERS 3 /* qolt_number_count() floats a session */

/* qolt_step_action, then the observation of kind `obs_kind` into `obs` (`capacity` bytes) and
 * the outcome into `outcome` (may be NULL), in one call. Returns the step's QOLT_STEP_* value. */
QOLT_API int qolt_play(qolt_session* session, int action, uint64_t updates, int obs_kind, void* obs,
                       size_t capacity, qolt_outcome* outcome);
/* The observation of kind `obs_kind` now, and the outcome's fields (status QOLT_STEP_DONE). */
QOLT_API int qolt_observe(const qolt_session* session, int obs_kind, void* obs, size_t capacity, qolt_outcome* outcome);
/* The bytes an observation of this kind takes, or QOLT_E_ARGUMENT. */
QOLT_API int64_t qolt_obs_bytes(int obs_kind);

/* ---- Reading --------------------------------------------------------------------------- */

QOLT_API int64_t qolt_now(const qolt_session* session);
QOLT_API uint64_t qolt_world_updates(const qolt_session* session);
/* FNV-1a (64 bits) of every trace line since start-up, as `qolt --headless --trace` writes
 * them; 0 when the session keeps no hash. */
QOLT_API uint64_t qolt_trace_hash(const qolt_session* session);
/* 1 while the program runs, 0 after it ended or stopped with an error. */
QOLT_API int qolt_running(const qolt_session* session);

#define QOLT_SCREEN_WIDTH 320
#define QOLT_SCREEN_HEIGHT 200
/* The 320x200 palette indices of the graphics screen, row by row, without a copy: valid until
 * the session is next stepped or freed. */
QOLT_API const uint8_t* qolt_screen(const qolt_session* session);
/* The same written into the caller's 64,000 bytes. */
QOLT_API int qolt_read_screen(const qolt_session* session, uint8_t* pixels, size_t capacity);
/* The palette: 256 entries of r, g, b at 8 bits (768 bytes). */
QOLT_API int qolt_read_palette(const qolt_session* session, uint8_t* rgb, size_t capacity);
/* The screen in colour: 320x200x3 bytes, row by row. */
QOLT_API int qolt_read_rgb(const qolt_session* session, uint8_t* rgb, size_t capacity);

/* The game's state, by field: the names in their order ("score_1", "lives", "player_x", ...).
 * A field is a number (single precision) or a string (a tune, a key, a direction). */
#define QOLT_FIELD_NUMBER 0
#define QOLT_FIELD_STRING 1
QOLT_API int qolt_field_count(void);
QOLT_API const char* qolt_field_name(int index);
QOLT_API int qolt_field_kind(int index);
/* The field's index by name, or QOLT_E_ARGUMENT. */
QOLT_API int qolt_field_index(const char* name);
QOLT_API int qolt_get_number(const qolt_session* session, const char* name, float* value);
/* A string field into `text` (NUL-terminated); returns its length, QOLT_E_SPACE if it does
 * not fit. */
QOLT_API int64_t qolt_get_string(const qolt_session* session, const char* name, char* text, size_t capacity);
/* Every number field in order into `values` (the state vector); returns how many. */
QOLT_API int qolt_read_numbers(const qolt_session* session, float* values, size_t capacity);
QOLT_API int qolt_number_count(void);

/* Every input the session was given, as a script for `qolt --headless --script` ending with
 * `end` at the session's moment: the run plays again to the same trace. Returns its length;
 * written (NUL-terminated) only when it fits. QOLT_E_NONE for a session made by qolt_load. */
QOLT_API int64_t qolt_recording(const qolt_session* session, char* text, size_t capacity);
/* Plays a script's input (`key`, `joystick`, `button` lines at their times; `end` or its last
 * event ends it) from the session's moment on; screenshot, state and save lines are skipped.
 * Returns a QOLT_STEP_* value (DONE when it played to its end). */
QOLT_API int qolt_play_script(qolt_session* session, const char* text, size_t size);

/* ---- Many sessions at once ------------------------------------------------------------- */

typedef struct qolt_pool qolt_pool;
/* A pool of `threads` worker threads (0: one per core). */
QOLT_API qolt_pool* qolt_pool_new(int threads);
QOLT_API void qolt_pool_free(qolt_pool* pool);
QOLT_API int qolt_pool_threads(const qolt_pool* pool);

/* Steps sessions[i] by actions[i] for `updates` world updates each, on the pool's threads, and
 * returns when all are done; outcomes[i] gets how session i's step ended. With an observation
 * kind, session i's observation goes to `obs` at i times qolt_obs_bytes(obs_kind). The
 * sessions must be distinct. */
QOLT_API int qolt_pool_step(qolt_pool* pool, qolt_session* const* sessions, const int32_t* actions,
                            size_t count, uint64_t updates, qolt_outcome* outcomes, int obs_kind, void* obs);

#ifdef __cplusplus
}
#endif

#endif /* QOLT_QOLT_H */
