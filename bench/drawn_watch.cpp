// Drawing as a person sees it, observed from outside the program through
// the X Damage extension:
//   bench_drawn_watch QUIET_MS -- COMMAND [ARGS...]
// starts COMMAND and watches every drawing into the top-level windows whose
// _NET_WM_PID is the command's; the time from just before the exec to the
// last drawing before QUIET_MS of stillness is printed as drawn_ms=..., and
// the command is ended with SIGTERM.
//   bench_drawn_watch QUIET_MS --key KEYSYM PID
// watches the windows of the running process PID, sends one press and
// release of KEYSYM (XTest) to whatever window has the focus, and prints the
// time from just before the press to the last drawing before QUIET_MS of
// stillness (0 when nothing was drawn); the process is left running. Both
// also print the start and the last drawing on the monotonic clock, as
// start_ns=... and drawn_ns=...; with --key, also the CPU time that PID
// (every thread of it, not its children) had used at the start and at the
// last drawing, as cpu_start_ns=... and cpu_drawn_ns=....
//   bench_drawn_watch QUIET_MS --key KEYSYM PID WINDOW [X,Y,WIDTH,HEIGHT]
// the same, counting only the drawings into the X window WINDOW of PID (and
// the windows inside it), and of those only the ones that touch the given
// area of WINDOW when one is named: a box that the key leads to, and what
// its taking the focus redraws elsewhere, do not count.
//   bench_drawn_watch QUIET_MS --still PID
// the same without a key: returns once the windows of PID have been still
// for QUIET_MS, for a caller that must not act while they still change.
// Nothing in the program watched is changed. With BENCH_DRAWN_VERBOSE set,
// every drawing is logged to standard error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }  // windows come and go

// The _NET_WM_PID of `window`, 0 when it has none (or is gone).
long windowPid(Display* display, Window window) {
  static Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &items, &after, &data) == Success &&
      data && items == 1 && format == 32)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// Watches, below `window`, every window whose _NET_WM_PID is `pid`.
void watchWindowsOf(Display* display, Window window, long pid) {
  if (windowPid(display, window) == pid) XDamageCreate(display, window, XDamageReportRawRectangles);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) watchWindowsOf(display, children[i], pid);
  if (children) XFree(children);
}

// The CPU time `clock` has counted so far, in ns; 0 without one.
long long cpuNs(clockid_t clock, bool have) {
  timespec used{};
  if (!have || clock_gettime(clock, &used) != 0) return 0;
  return used.tv_sec * 1000000000LL + used.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  const bool sendKey = argc >= 5 && argc <= 7 && std::strcmp(argv[2], "--key") == 0;
  const bool keyMode = sendKey || (argc == 4 && std::strcmp(argv[2], "--still") == 0);
  // Only drawings into this window count, when one is named, and only those
  // that touch `area` of it, when that is named too.
  const Window only = sendKey && argc >= 6 ? std::strtoul(argv[5], nullptr, 0) : 0;
  XRectangle area{0, 0, 0, 0};
  const bool inArea = sendKey && argc == 7;
  if (inArea && std::sscanf(argv[6], "%hd,%hd,%hu,%hu", &area.x, &area.y, &area.width,
                            &area.height) != 4) {
    std::fprintf(stderr, "bench_drawn_watch: the area is X,Y,WIDTH,HEIGHT, not %s\n", argv[6]);
    return 2;
  }
  if (!keyMode && (argc < 4 || std::strcmp(argv[2], "--") != 0)) {
    std::fprintf(stderr,
                 "usage: bench_drawn_watch QUIET_MS -- COMMAND [ARGS...]\n"
                 "       bench_drawn_watch QUIET_MS --key KEYSYM PID [WINDOW [X,Y,W,H]]\n"
                 "       bench_drawn_watch QUIET_MS --still PID\n");
    return 2;
  }
  const int quietMs = std::atoi(argv[1]);
  const int timeoutMs = 30000;
  const bool verbose = std::getenv("BENCH_DRAWN_VERBOSE") != nullptr;

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "bench_drawn_watch: no X display\n");
    return 2;
  }
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "bench_drawn_watch: the X server has no Damage extension\n");
    return 2;
  }
  XSetErrorHandler(ignoreXErrors);
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  pid_t child = 0;
  auto start = Clock::now();
  // The watched process's own CPU clock: all its threads, those that have
  // ended included, read from here without disturbing it.
  clockid_t cpuClock{};
  bool haveCpu = false;
  long long cpuStart = 0, cpuDrawn = 0;
  if (keyMode) {
    child = static_cast<pid_t>(std::atol(argv[argc == 4 ? 3 : 4]));
    KeyCode code = sendKey ? XKeysymToKeycode(display, XStringToKeysym(argv[3])) : 0;
    if (sendKey && code == 0) {
      std::fprintf(stderr, "bench_drawn_watch: no key for %s\n", argv[3]);
      return 2;
    }
    watchWindowsOf(display, only ? only : root, child);
    XSync(display, False);
    haveCpu = sendKey && clock_getcpuclockid(child, &cpuClock) == 0;
    start = Clock::now();
    cpuStart = cpuNs(cpuClock, haveCpu);
    if (sendKey) {
      XTestFakeKeyEvent(display, code, True, CurrentTime);
      XTestFakeKeyEvent(display, code, False, CurrentTime);
      XFlush(display);
    }
  } else {
    child = fork();
    if (child == 0) {
      close(ConnectionNumber(display));
      execvp(argv[3], argv + 3);
      _exit(127);
    }
    if (child < 0) return 2;
  }

  std::map<Window, long> pids;  // damaged window -> its _NET_WM_PID, once known
  Clock::time_point lastDrawn{};
  bool drawn = false;
  bool exited = false;
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == CreateNotify && event.xcreatewindow.parent == root && !only) {
        XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles);
      } else if (event.type == damageEvent + XDamageNotify) {
        auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
        auto found = pids.find(damage->drawable);
        if (found == pids.end())
          found = pids.emplace(damage->drawable, windowPid(display, damage->drawable)).first;
        const XRectangle& drawnArea = damage->area;
        bool touches = !inArea || (drawnArea.x < area.x + area.width &&
                                   area.x < drawnArea.x + drawnArea.width &&
                                   drawnArea.y < area.y + area.height &&
                                   area.y < drawnArea.y + drawnArea.height);
        if (found->second == child && touches) {
          lastDrawn = Clock::now();
          cpuDrawn = cpuNs(cpuClock, haveCpu);
          if (verbose)
            std::fprintf(stderr, "%8.3f ms: %lux%lu+%d+%d in 0x%lx\n",
                         std::chrono::duration<double, std::milli>(lastDrawn - start).count(),
                         (unsigned long)damage->area.width, (unsigned long)damage->area.height,
                         damage->area.x, damage->area.y, damage->drawable);
          drawn = true;
        }
      }
    }
    auto now = Clock::now();
    auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    if (drawn) {
      auto still = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastDrawn).count();
      if (still >= quietMs) break;
    }
    if (sinceStart > timeoutMs) break;
    if (keyMode) {
      // Nothing drawn within the stillness: the key changed nothing visible.
      if (!drawn && sinceStart >= quietMs) break;
    } else if (int status = 0; !exited && waitpid(child, &status, WNOHANG) == child) {
      exited = true;
      if (!drawn) break;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 10);
  }

  if (!keyMode && !exited) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  XCloseDisplay(display);
  if (keyMode && !drawn) {
    std::printf("drawn_ms=0\n");
    return 0;
  }
  if (!drawn) {
    std::fprintf(stderr, "bench_drawn_watch: %s drew no window\n", argv[3]);
    return 1;
  }
  std::printf("drawn_ms=%.3f\n",
              std::chrono::duration<double, std::milli>(lastDrawn - start).count());
  // The same moments on the monotonic clock, for figures taken beside it.
  std::printf("start_ns=%lld\ndrawn_ns=%lld\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch())
                      .count()),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         lastDrawn.time_since_epoch())
                                         .count()));
  if (haveCpu) std::printf("cpu_start_ns=%lld\ncpu_drawn_ns=%lld\n", cpuStart, cpuDrawn);
  return 0;
}
