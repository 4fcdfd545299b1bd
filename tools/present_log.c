/* What an SDL program presents, and when, without changing the program: loaded with
 * LD_PRELOAD, this wraps SDL_UpdateWindowSurface, SDL_UpdateWindowSurfaceRects,
 * SDL_RenderPresent and SDL_UpdateTexture, calls SDL's own, and writes one line per call to
 * the file named by QOLT_PRESENT_LOG. tools/cpu_compare.sh builds it and reads the logs.
 *
 * Times are nanoseconds since the program was started: the starter puts its clock
 * (CLOCK_REALTIME in seconds with a fraction, as bash's $EPOCHREALTIME) into QOLT_EXEC_AT just
 * before the exec; without it, since this library was loaded. Lines:
 *
 *   S <QOLT_EXEC_AT or -> <ns from the start to this library's loading> <pid> <start>
 *       start: the program's start on CLOCK_MONOTONIC in ns, so that another program can
 *       follow the log in step (tools/bare_replay.cpp --follow); a program that execs
 *       another (qolt hands a window over to qolt-window) writes it once more, alike
 *   P <ns> <s|r|R> <width> <height> <picture> <n> <x y w h>...
 *       a present: s = SDL_UpdateWindowSurface (the whole window), r = ..Rects with n
 *       rectangles, R = SDL_RenderPresent (the whole output); width x height: the window's
 *       drawable size in pixels; picture: 1 when something presented is not black, 0 when all
 *       of it is black, - once the first picture has been seen (no more looking, so that
 *       the log costs next to nothing after start-up).
 *   T <ns> <texture width> <height> <x y w h>      a texture update (the rectangle updated)
 *
 * Each line is written at once with write(2), so that a program ended by a signal leaves
 * a whole log. The time of a present is taken when SDL's call has returned: the picture has
 * then been handed to the window system.
 *
 * Build: gcc -shared -fPIC -O2 present_log.c $(sdl2-config --cflags --libs) -ldl -o present_log.so
 */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int log_fd = -1;
static int64_t origin_ns;   /* CLOCK_MONOTONIC at the program's start */
static int seen_picture;    /* a present with something not black has been logged */

static int64_t mono_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static void put(const char* text, size_t n) {
  while (log_fd >= 0 && n > 0) {
    ssize_t w = write(log_fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= (size_t)w;
  }
}

__attribute__((constructor)) static void open_log(void) {
  const char* name = getenv("QOLT_PRESENT_LOG");
  const int64_t now = mono_ns();
  origin_ns = now;
  const char* exec_at = getenv("QOLT_EXEC_AT");
  if (exec_at && *exec_at) {
    /* The starter's wall clock at the exec, against the wall clock now. */
    struct timespec real;
    clock_gettime(CLOCK_REALTIME, &real);
    const double since = (double)real.tv_sec + real.tv_nsec * 1e-9 - strtod(exec_at, NULL);
    if (since >= 0 && since < 60) origin_ns = now - (int64_t)(since * 1e9);
  }
  if (!name || !*name) return;
  log_fd = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  char line[160];
  const int n = snprintf(line, sizeof line, "S %s %lld %d %lld\n", exec_at && *exec_at ? exec_at : "-",
                         (long long)(now - origin_ns), (int)getpid(), (long long)origin_ns);
  if (n > 0) put(line, (size_t)n);
}

/* Whether any pixel in the rectangles of the surface is not black (alpha aside). */
static int any_colour(SDL_Surface* s, const SDL_Rect* rects, int n) {
  if (!s || !s->pixels) return 1;
  const SDL_PixelFormat* f = s->format;
  const Uint32 colour_bits = f->Rmask | f->Gmask | f->Bmask;
  const SDL_Rect whole = {0, 0, s->w, s->h};
  if (!rects || n <= 0) {
    rects = &whole;
    n = 1;
  }
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return 1;
  int found = 0;
  for (int i = 0; i < n && !found; ++i) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&rects[i], &whole, &r)) continue;
    for (int y = r.y; y < r.y + r.h && !found; ++y) {
      const Uint8* row = (const Uint8*)s->pixels + (size_t)y * (size_t)s->pitch;
      if (f->BytesPerPixel == 4 && colour_bits) {
        const Uint32* p = (const Uint32*)row + r.x;
        for (int x = 0; x < r.w; ++x) {
          if (p[x] & colour_bits) {
            found = 1;
            break;
          }
        }
      } else {
        const Uint8* p = row + (size_t)r.x * f->BytesPerPixel;
        for (int x = 0; x < r.w * f->BytesPerPixel; ++x) {
          if (p[x]) {
            found = 1;
            break;
          }
        }
      }
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return found;
}

static void log_present(int64_t t, char kind, int w, int h, int picture, const SDL_Rect* rects, int n) {
  /* Children that the program starts from now on do not log into the same file. Not at the
   * loading: a program may hand itself over to another with exec (qolt to qolt-window), and
   * that one is the one to log. */
  static int unset;
  if (!unset) {
    unset = 1;
    unsetenv("LD_PRELOAD");
  }
  char line[4096];
  int at = snprintf(line, sizeof line, "P %lld %c %d %d %c %d", (long long)(t - origin_ns), kind, w, h,
                    picture < 0 ? '-' : (char)('0' + picture), n);
  for (int i = 0; i < n && at < (int)sizeof line - 64; ++i) {
    at += snprintf(line + at, sizeof line - (size_t)at, " %d %d %d %d", rects[i].x, rects[i].y, rects[i].w,
                   rects[i].h);
  }
  line[at++] = '\n';
  put(line, (size_t)at);
}

/* Whether to look at the picture: only until the first one that is not black. */
static int picture_of(SDL_Window* window, const SDL_Rect* rects, int n) {
  if (seen_picture) return -1;
  const int found = any_colour(SDL_GetWindowSurface(window), rects, n);
  if (found) seen_picture = 1;
  return found;
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*real)(SDL_Window*);
  if (!real) real = (int (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  const int picture = log_fd >= 0 ? picture_of(window, NULL, 0) : -1;
  const int result = real(window);
  if (log_fd >= 0) {
    const int64_t t = mono_ns();
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    const SDL_Rect whole = {0, 0, w, h};
    log_present(t, 's', w, h, picture, &whole, 1);
  }
  return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int numrects) {
  static int (*real)(SDL_Window*, const SDL_Rect*, int);
  if (!real) real = (int (*)(SDL_Window*, const SDL_Rect*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  const int picture = log_fd >= 0 ? picture_of(window, rects, numrects) : -1;
  const int result = real(window, rects, numrects);
  if (log_fd >= 0) {
    const int64_t t = mono_ns();
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    log_present(t, 'r', w, h, picture, rects, numrects);
  }
  return result;
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*real)(SDL_Renderer*);
  if (!real) real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  int w = 0, h = 0;
  int picture = -1;
  if (log_fd >= 0) {
    SDL_GetRendererOutputSize(renderer, &w, &h);
    if (!seen_picture && w > 0 && h > 0) {
      /* Read back what is about to be shown; only until the first picture. */
      SDL_Surface* back = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (back && SDL_RenderReadPixels(renderer, NULL, SDL_PIXELFORMAT_ARGB8888, back->pixels, back->pitch) == 0) {
        picture = any_colour(back, NULL, 0);
      } else {
        picture = 1;  /* cannot tell: take it as shown */
      }
      if (back) SDL_FreeSurface(back);
      if (picture) seen_picture = 1;
    }
  }
  real(renderer);
  if (log_fd >= 0) {
    const SDL_Rect whole = {0, 0, w, h};
    log_present(mono_ns(), 'R', w, h, picture, &whole, 1);
  }
}

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  static int (*real)(SDL_Texture*, const SDL_Rect*, const void*, int);
  if (!real) real = (int (*)(SDL_Texture*, const SDL_Rect*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateTexture");
  const int result = real(texture, rect, pixels, pitch);
  if (log_fd >= 0) {
    int w = 0, h = 0;
    SDL_QueryTexture(texture, NULL, NULL, &w, &h);
    const SDL_Rect r = rect ? *rect : (SDL_Rect){0, 0, w, h};
    char line[160];
    const int n = snprintf(line, sizeof line, "T %lld %d %d %d %d %d %d\n", (long long)(mono_ns() - origin_ns), w, h,
                           r.x, r.y, r.w, r.h);
    if (n > 0) put(line, (size_t)n);
  }
  return result;
}
