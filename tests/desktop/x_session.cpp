/*
 * Starts programs as child processes and inspects their windows on an Xvfb display of its own. An
 * XSession brings up the server, opens one Xlib connection to it and, where openbox is installed,
 * waits for the window manager; its window methods then work through that connection, so it has to
 * be open before they are called. FindWindow supplies the window id that the other methods take. A
 * Child is separate from the session: it holds a process, the read end of its stdout pipe and,
 * once collected, its exit status.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace laia::desktop_test {
namespace {

using Clock = std::chrono::steady_clock;

Display* D(void* p) {
  return static_cast<Display*>(p);
}

// Copies the environment, leaving out entries that extra sets again. Names are compared up to and
// including '=': with "DISPLAY=:5" in extra, an inherited "DISPLAY=:0" is dropped, so the program
// doesn't find two values for one name.
std::vector<std::string> EnvWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : extra) {
      if (entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1)) replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The result points into the given strings and ends with the null that exec expects. The vector
// must stay alive and unchanged while the pointers are in use.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Returns the child's pid, or -1 when fork fails. Both pointer arrays are built before fork, so
// the child doesn't allocate memory between fork and exec. A failure after fork shows up as an
// exit code: 126 for the directory, 127 for the program.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& extraEnv,
            const std::string& directory, int stdoutFd, int keepFd) {
  std::vector<std::string> env = EnvWith(extraEnv);
  auto args = Pointers(argv);
  auto envp = Pointers(env);
  const pid_t pid = fork();
  if (pid == 0) {
    // This must come before the loop below, which closes the original descriptor. With -1 the
    // child keeps the inherited stdout; stderr is inherited either way.
    if (stdoutFd >= 0) dup2(stdoutFd, 1);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) dup2(null, 0);
    // Drops inherited descriptors such as the pipe ends of other children. A copy left open here
    // would keep a reader from seeing end of file when the real writer exits.
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keepFd) close(fd);
    }
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    // The program is looked up in the PATH of the calling process, not in the one passed through
    // envp.
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string all = path;
  std::size_t start = 0;
  // With "/bin:/usr/bin" (13 characters) the first round ends at 4 and the second at 13; start
  // then becomes 14 and the loop stops.
  while (start <= all.size()) {
    const std::size_t end = std::min(all.find(':', start), all.size());
    const std::string candidate = all.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Blocks with no time limit until the command ends. Gives its exit code, or -1 when it could not
// be forked or was ended by a signal; a program that is not found gives 127.
int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
  // Its chatter ("waiting", "-- Installing: ...") would only clutter the test's output.
  const int null = open("/dev/null", O_WRONLY);
  const pid_t pid = Spawn(argv, extraEnv, "", null, -1);
  if (null >= 0) close(null);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
             const std::string& directory) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = Spawn(argv, extraEnv, directory, fds[1], -1);
  // The parent has to give up its write end, or ReadLine would not see end of file after the child
  // exits.
  close(fds[1]);
  out_ = fds[0];
}

Child::~Child() {
  // Once WaitExit has collected the status, the system may hand the pid to another process, so it
  // must not be signalled again.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

// Gives the next line without its newline, or nothing on timeout, end of file or a read error.
// Surplus bytes stay in pending_: after reading "a\nb\nc" the calls return "a", then "b", while
// "c" waits for its newline. The buffer is searched before the clock is checked, so a line already
// held is returned even with zero seconds.
std::optional<std::string> Child::ReadLine(double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Less than a millisecond left truncates to 0 and counts as expired. The test also keeps a
    // negative timeout from poll, which would wait forever.
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

// Polls at least once, even with zero seconds. The status is stored because a process can be
// waited for successfully just once; later calls return the stored value. Death by a signal is
// reported as 128 plus its number, so SIGKILL (9) gives 137.
std::optional<int> Child::WaitExit(double seconds) {
  if (status_) return status_;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  do {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

XSession::XSession(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // With -displayfd the server picks a free display number and writes it to the descriptor, which
  // is why the pipe's write end is passed as keepFd as well. -noreset keeps the server from
  // resetting when its last client disconnects.
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                   "-nolisten", "tcp", "-noreset"},
                  {}, "", -1, fds[1]);
  // With this copy closed, a server that dies early causes end of file, and the loop below stops
  // at once instead of using up its 15 seconds.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  // The number may arrive in pieces; the newline marks it as complete.
  while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
    if (poll(&p, 1, 200) <= 0) continue;
    char c[16];
    const ssize_t n = read(fds[0], c, sizeof c);
    if (n <= 0) break;
    number.append(c, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.empty()) return;
  number_ = std::atoi(number.c_str());
  display_ = XOpenDisplay(DisplayName().c_str());
  // A window that went away between two requests is no reason to end the test run.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  // Full screen on X is a request to the window manager: give the desktop one.
  if (display_ != nullptr && OnPath("openbox")) {
    manager_ = Spawn({"openbox"}, {"DISPLAY=" + DisplayName()}, "", -1, -1);
    // A running window manager sets this property on the root window. Waiting for it means windows
    // opened later are managed from the start; after 10 seconds construction goes on without it.
    const Atom check = XInternAtom(D(display_), "_NET_SUPPORTING_WM_CHECK", False);
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      const bool up =
          XGetWindowProperty(D(display_), DefaultRootWindow(D(display_)), check, 0, 1, False,
                             XA_WINDOW, &type, &format, &items, &after, &data) == Success &&
          items == 1;
      if (data != nullptr) XFree(data);
      if (up) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

XSession::~XSession() {
  // The connection is closed while the server still runs: Xlib treats a lost server as a fatal I/O
  // error and by default exits the process.
  if (manager_ > 0) {
    kill(manager_, SIGTERM);
    waitpid(manager_, nullptr, 0);
  }
  if (display_ != nullptr) XCloseDisplay(D(display_));
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

namespace {

// The client window of `pid` named `title` below `parent` (window managers put frames
// around them), mapped; 0 when there is none.
Window FindBelow(Display* d, Window parent, Atom pidAtom, pid_t pid, const std::string& title) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, parent, &root, &up, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    const Window w = children[i];
    XWindowAttributes attributes{};
    // Skipping a window that isn't viewable skips its subtree too, which loses nothing, since its
    // descendants can't be viewable either.
    if (XGetWindowAttributes(d, w, &attributes) == 0 || attributes.map_state != IsViewable) {
      continue;
    }
    char* name = nullptr;
    bool named = false;
    if (XFetchName(d, w, &name) != 0 && name != nullptr) {
      named = title == name;
      XFree(name);
    } else {
      // A name in UTF-8 only (as a message box gives it).
      XTextProperty text{};
      if (XGetTextProperty(d, w, &text, XInternAtom(d, "_NET_WM_NAME", False)) != 0 &&
          text.value != nullptr) {
        named = title == std::string(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
      }
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // A pid of 0 accepts a window of any process, so the title alone decides.
    if (named && pid == 0) {
      found = w;
    } else if (named &&
               XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                  &after, &data) == Success &&
               data != nullptr) {
      // Xlib hands out 32-bit property items as an array of long, 8 bytes each on 64-bit Linux,
      // hence the cast to unsigned long rather than to a 32-bit type.
      if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
        found = w;
      }
      XFree(data);
    }
    // Looks inside windows that don't match, as a client window sits below its frame.
    if (found == 0) found = FindBelow(d, w, pidAtom, pid, title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

// Searches at least once, then every 50 ms until the time is up, and returns 0 if the window
// hasn't appeared.
unsigned long XSession::FindWindow(pid_t pid, const std::string& title, double seconds) {
  Display* d = D(display_);
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  do {
    const Window found = FindBelow(d, DefaultRootWindow(d), pidAtom, pid, title);
    if (found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < deadline);
  return 0;
}

// Gives the size of the window itself, without border or frame. On failure width and height are
// left as they were.
bool XSession::Geometry(unsigned long window, int& width, int& height) {
  XWindowAttributes attributes{};
  XSync(D(display_), False);
  if (XGetWindowAttributes(D(display_), window, &attributes) == 0) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

// Takes the window's area from the screen, as a screenshot tool does: reading the window
// itself fails while parts of it lie off the screen.
Shot XSession::Capture(unsigned long window) {
  // An empty Shot is the sign of failure. As the pixels come from the root window, another window
  // lying on top appears in the picture.
  Shot shot;
  int w = 0, h = 0;
  if (!Geometry(window, w, h)) return shot;
  Display* d = D(display_);
  int left = 0, top = 0;
  Window child = 0;
  // The position in the window's attributes is relative to its parent, which may be a frame, so
  // the origin is translated to root coordinates.
  if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &left, &top, &child)) {
    return shot;
  }
  // XGetImage fails for an area that leaves the screen. A window 800 wide at left 500 ends at
  // 1300, so on a 1280 wide screen nothing is captured.
  if (left < 0 || top < 0 || left + w > DisplayWidth(d, 0) || top + h > DisplayHeight(d, 0)) {
    return shot;
  }
  XImage* image = XGetImage(d, DefaultRootWindow(d), left, top, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (image == nullptr) return shot;
  shot.width = w;
  shot.height = h;
  shot.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Rows are stored one after another: for w = 10, the pixel at x = 3, y = 2 has index 23. The
      // mask keeps the 24 colour bits.
      shot.rgb[static_cast<std::size_t>(y) * w + x] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return shot;
}

// The property starts with width and height, followed by the pixels, so two items are enough.
// Where it holds several icons, the first one is measured.
bool XSession::IconSize(unsigned long window, int& width, int& height) {
  Display* d = D(display_);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
  if (XGetWindowProperty(d, window, icon, 0, 2, False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) != Success ||
      data == nullptr) {
    return false;
  }
  const bool ok = items == 2;
  if (ok) {
    width = static_cast<int>(reinterpret_cast<unsigned long*>(data)[0]);
    height = static_cast<int>(reinterpret_cast<unsigned long*>(data)[1]);
  }
  XFree(data);
  return ok;
}

// x and y are the client area's origin on the screen, not the frame's: with x = 101 and frameLeft
// = 1 the frame starts at 100. Without the extents property the four frame values are 0 and the
// result is still true.
bool XSession::Placement(unsigned long window, int& x, int& y, int& width, int& height,
                         int& frameLeft, int& frameRight, int& frameTop, int& frameBottom) {
  Display* d = D(display_);
  if (!Geometry(window, width, height)) return false;
  Window child = 0;
  if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return false;
  frameLeft = frameRight = frameTop = frameBottom = 0;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  if (XGetWindowProperty(d, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    if (items == 4) {
      const auto* v = reinterpret_cast<unsigned long*>(data);
      frameLeft = static_cast<int>(v[0]);
      frameRight = static_cast<int>(v[1]);
      frameTop = static_cast<int>(v[2]);
      frameBottom = static_cast<int>(v[3]);
    }
    XFree(data);
  }
  return true;
}

bool XSession::MinimumSize(unsigned long window, int& width, int& height) {
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(D(display_), window, &hints, &supplied) == 0) return false;
  // The hints can be present without a minimum size; the flag tells whether the two fields were
  // set.
  if ((hints.flags & PMinSize) == 0) return false;
  width = hints.min_width;
  height = hints.min_height;
  return true;
}

std::vector<std::uint32_t> XSession::IconPixels(unsigned long window) {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  if (!IconSize(window, width, height) || width <= 0 || height <= 0) return pixels;
  Display* d = D(display_);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // Two leading items plus the pixels: a 16 by 16 icon needs 2 + 256 = 258.
  const long count = 2L + static_cast<long>(width) * height;
  if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_ICON", False), 0, count, False,
                         XA_CARDINAL, &type, &format, &items, &after, &data) != Success ||
      data == nullptr) {
    return pixels;
  }
  // A property shorter than its stated size yields no pixels rather than a partial icon.
  if (items == static_cast<unsigned long>(count)) {
    const auto* values = reinterpret_cast<unsigned long*>(data);
    for (long i = 2; i < count; ++i) pixels.push_back(static_cast<std::uint32_t>(values[i]));
  }
  XFree(data);
  return pixels;
}

void XSession::Focus(unsigned long window) {
  XSetInputFocus(D(display_), window, RevertToParent, CurrentTime);
  XSync(D(display_), False);
}

// XSync makes sure the server has handled the request. A window manager may intercept it and apply
// the size later or change it, so the new size isn't guaranteed on return.
void XSession::Resize(unsigned long window, int width, int height) {
  XResizeWindow(D(display_), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(D(display_), False);
}

// Asks the program to close the window, as a title bar's close button does, and doesn't wait for
// it to do so. With an empty event mask the message goes to the client that created the window.
void XSession::RequestClose(unsigned long window) {
  Display* d = D(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
}

}  // namespace laia::desktop_test
