// Process start to first useful paint of a window, read from outside on a
// virtual X display: the real program until its dashboard shows its figures,
// against a minimal WebKitGTK window (one page, one bridge call answered, then
// a marker colour painted). Runs alternate between the two so that a busy
// machine slows both alike; the medians and their ratio are printed.
//
//   window_bench [--runs N] [--program PATH] [--program-env K=V] [--anchor-env K=V]
//                [--dump DIR] [--log DIR] [--existing]
//
// --program measures another build of the program in place of this one's;
// --program-env and --anchor-env add a variable to one side's environment
// (e.g. WEBKIT_DISABLE_COMPOSITING_MODE=1).
// --existing keeps each side's home from its first (unmeasured) launch, so
// that the measured launches open an existing installation.
// --dump writes the screen of the last run's detection as PNG into DIR.
// --log keeps each program's output in DIR/<side>.log (first line: its start,
// in milliseconds of the wall clock) and traces each screen poll on stderr.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWidth = 1600;
constexpr int kHeight = 1020;
constexpr auto kPollInterval = 4ms;
constexpr auto kTimeout = 60s;

std::optional<fs::path> log_folder;

// What the poller reads of the screen: whole rows, one every kRowStep pixels
// (a full grab every few milliseconds would load the machine it measures), as
// 0xRRGGBB pixels.
constexpr int kRowStep = 32;

struct Frame {
  int rows = 0;
  int step = 1;
  std::vector<std::uint32_t> pixels;
  // The pixel at column x of the sampled row r (at y = r * step + step / 2).
  std::uint32_t at(int x, int r) const { return pixels[static_cast<std::size_t>(r) * kWidth + x]; }
};

bool read_rows(Display* display, int first_y, int count, std::uint32_t* out) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, first_y, kWidth, count, AllPlanes, ZPixmap);
  if (!image) return false;
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                      image->green_mask == 0xff00 && image->blue_mask == 0xff;
  for (int y = 0; y < count; ++y) {
    const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
    for (int x = 0; x < kWidth; ++x) {
      std::uint32_t pixel = 0;
      if (direct) {
        std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
      } else {
        pixel = static_cast<std::uint32_t>(XGetPixel(image, x, y));
      }
      out[static_cast<std::size_t>(y) * kWidth + x] = pixel & 0xffffff;
    }
  }
  XDestroyImage(image);
  return true;
}

// The sampled rows, or with `step` 1 the whole screen.
std::optional<Frame> grab(Display* display, int step = kRowStep) {
  Frame frame;
  frame.step = step;
  frame.rows = kHeight / step;
  frame.pixels.resize(static_cast<std::size_t>(frame.rows) * kWidth);
  if (step == 1) {
    if (!read_rows(display, 0, kHeight, frame.pixels.data())) return std::nullopt;
    return frame;
  }
  for (int r = 0; r < frame.rows; ++r) {
    if (!read_rows(display, r * step + step / 2, 1, frame.pixels.data() + static_cast<std::size_t>(r) * kWidth))
      return std::nullopt;
  }
  return frame;
}

void write_png(const Frame& screen, const fs::path& file) {
  const int height = screen.rows;
  std::vector<unsigned char> rgb(screen.pixels.size() * 3);
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
    rgb[i * 3] = static_cast<unsigned char>(screen.pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<unsigned char>(screen.pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<unsigned char>(screen.pixels[i]);
  }
  stbi_write_png(file.c_str(), kWidth, height, 3, rgb.data(), kWidth * 3);
}

// ---- what each side must show -----------------------------------------------

constexpr std::uint32_t kMarker = 0xff00ff;
constexpr std::uint32_t kSidebarBorder = 0xe5e7eb;  // the frame's sidebar, right edge
constexpr std::uint32_t kCardWhite = 0xffffff;

// The marker over nearly all the sampled pixels.
bool anchor_painted(const Frame& screen) {
  long marker = 0;
  for (auto pixel : screen.pixels) marker += pixel == kMarker;
  return marker * 100 >= static_cast<long>(screen.pixels.size()) * 95;
}

// The sidebar's border: a column in the sidebar's border colour over nearly
// all the height.
int sidebar_border(const Frame& screen) {
  for (int x = kWidth / 20; x < kWidth / 2; ++x) {
    int border = 0;
    for (int r = 0; r < screen.rows; ++r) border += screen.at(x, r) == kSidebarBorder;
    if (border * 100 >= screen.rows * 95) return x;
  }
  return -1;
}

// The dashboard with its figures: right of the sidebar and below the page
// header, the white of its cards covers a large share of the content area
// (while the figures load the area shows only a "Chargement…" line on grey).
bool dashboard_painted(const Frame& screen) {
  const int border = sidebar_border(screen);
  if (border < 0) return false;
  long white = 0;
  long total = 0;
  for (int r = screen.rows / 4; r < screen.rows; ++r) {
    for (int x = border + 1; x < kWidth; ++x) {
      white += screen.at(x, r) == kCardWhite;
      ++total;
    }
  }
  return white * 5 >= total;  // a fifth of the content area
}

// ---- the display and the programs -------------------------------------------

struct VirtualDisplay {
  pid_t pid = -1;
  std::string name;
  Display* display = nullptr;

  VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 3);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", size.c_str(), "-nolisten", "tcp", "-br",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
      std::fprintf(stderr, "Xvfb did not start\n");
      std::exit(1);
    }
    name = ":" + number;
    display = XOpenDisplay(name.c_str());
    if (!display) {
      std::fprintf(stderr, "cannot open display %s\n", name.c_str());
      std::exit(1);
    }
  }
  ~VirtualDisplay() {
    if (display) XCloseDisplay(display);
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// One poll: the screen's main colour and its share, the white share, the sidebar's border column.
void trace(const std::string& name, double at, const Frame& frame) {
  std::map<std::uint32_t, long> counts;
  for (auto pixel : frame.pixels) ++counts[pixel];
  const auto top = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
  const double size = static_cast<double>(frame.pixels.size());
  std::fprintf(stderr, "  %s %.0f ms: main colour %06x %.2f, white %.2f, sidebar border %d\n", name.c_str(), at,
               top->first, static_cast<double>(top->second) / size, static_cast<double>(counts[kCardWhite]) / size,
               sidebar_border(frame));
}

struct Target {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::function<bool(const Frame&)> painted;
  std::function<bool(const Frame&)> milestone;  // an earlier stage worth reporting, if any
  std::vector<double> times;
  std::vector<double> milestones;
};

struct Run {
  std::optional<double> painted_ms;
  std::optional<double> milestone_ms;
};

// Starts the program on `home` (emptied first when `fresh`) in a process group
// of its own, polls the screen until it is painted, then ends the group.
Run run_once(VirtualDisplay& display, const Target& target, const fs::path& home, const std::optional<fs::path>& dump,
             bool fresh) {
  if (fresh) fs::remove_all(home);
  fs::create_directories(home);
  std::vector<std::string> env_text = {
      "HOME=" + home.string(),
      "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string(),
      "DISPLAY=" + display.name,
      "GSETTINGS_BACKEND=memory",
      "NO_AT_BRIDGE=1",
      std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
  };
  env_text.insert(env_text.end(), target.env.begin(), target.env.end());
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_text = {target.program};
  arg_text.insert(arg_text.end(), target.args.begin(), target.args.end());
  std::vector<char*> argv;
  for (auto& a : arg_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int out = log_folder
                        ? ::open((*log_folder / (target.name + ".log")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                        : ::open("/dev/null", O_WRONLY);
    if (log_folder) {
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      dprintf(out, "T %lld start\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    }
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  Run run;
  std::optional<Frame> last;
  auto elapsed = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  while (Clock::now() - start < kTimeout) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) break;
    last = grab(display.display);
    if (last) {
      const double at = elapsed();
      if (log_folder) trace(target.name, at, *last);
      if (!run.milestone_ms && target.milestone && target.milestone(*last)) run.milestone_ms = at;
      if (target.painted(*last)) {
        run.painted_ms = at;
        break;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  if (dump) {
    if (auto whole = grab(display.display, 1)) write_png(*whole, *dump / (target.name + ".png"));
  }
  ::kill(-pid, SIGTERM);
  const auto stop_deadline = Clock::now() + 5s;
  while (::waitpid(pid, nullptr, WNOHANG) != pid) {
    if (Clock::now() > stop_deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  // The helper processes of the group end with it; wait until the screen is bare again.
  ::kill(-pid, SIGKILL);
  const auto clear_deadline = Clock::now() + 5s;
  while (Clock::now() < clear_deadline) {
    auto screen = grab(display.display);
    if (screen && std::all_of(screen->pixels.begin(), screen->pixels.end(), [](auto p) { return p == 0; })) break;
    std::this_thread::sleep_for(10ms);
  }
  if (fresh) fs::remove_all(home);
  return run;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  std::optional<fs::path> dump;
  std::string program_path = FW_FENWARA_BINARY;
  std::vector<std::string> program_env;
  std::vector<std::string> anchor_env;
  bool existing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--program" && i + 1 < argc) {
      program_path = argv[++i];
    } else if (arg == "--program-env" && i + 1 < argc) {
      program_env.push_back(argv[++i]);
    } else if (arg == "--anchor-env" && i + 1 < argc) {
      anchor_env.push_back(argv[++i]);
    } else if (arg == "--log" && i + 1 < argc) {
      log_folder = argv[++i];
      fs::create_directories(*log_folder);
    } else if (arg == "--existing") {
      existing = true;
    } else if (arg == "--dump" && i + 1 < argc) {
      dump = argv[++i];
      fs::create_directories(*dump);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--runs N] [--program PATH] [--program-env K=V] [--anchor-env K=V] [--dump DIR] [--log "
                   "DIR] [--existing]\n",
                   argv[0]);
      return 2;
    }
  }

  VirtualDisplay display;
  std::vector<Target> targets = {
      {"anchor", FW_ANCHOR_WINDOW_BINARY, {}, anchor_env, anchor_painted, {}, {}, {}},
      {"fenwara",
       program_path,
       {},
       program_env,
       dashboard_painted,
       [](const Frame& s) { return sidebar_border(s) >= 0; },
       {},
       {}},
  };
  const fs::path homes = fs::temp_directory_path() / ("fenwara-window-bench-" + std::to_string(::getpid()));
  // One unmeasured pair first: the files the programs read come into the page cache.
  for (int round = -1; round < runs; ++round) {
    for (auto& target : targets) {
      const Run run =
          run_once(display, target, homes / target.name, round == runs - 1 ? dump : std::nullopt, !existing);
      if (!run.painted_ms) {
        std::fprintf(stderr, "%s: not painted within %lld s\n", target.name.c_str(),
                     static_cast<long long>(kTimeout.count()));
        return 1;
      }
      if (round < 0) continue;
      target.times.push_back(*run.painted_ms);
      if (run.milestone_ms) target.milestones.push_back(*run.milestone_ms);
      std::fprintf(stderr, "run %d %s: %.0f ms", round + 1, target.name.c_str(), *run.painted_ms);
      if (run.milestone_ms) std::fprintf(stderr, " (frame %.0f ms)", *run.milestone_ms);
      std::fprintf(stderr, "\n");
    }
  }
  fs::remove_all(homes);
  const double anchor = median(targets[0].times);
  const double program = median(targets[1].times);
  if (existing) std::printf("launches on an existing installation (home kept from a first launch)\n");
  std::printf("minimal WebKitGTK window, page answered and painted: median %.0f ms over %d runs\n", anchor, runs);
  if (!targets[1].milestones.empty())
    std::printf("fenwara, frame (sidebar) painted: median %.0f ms\n", median(targets[1].milestones));
  std::printf("fenwara, dashboard painted: median %.0f ms over %d runs\n", program, runs);
  if (!targets[1].milestones.empty())
    std::printf("ratio window frame painted / minimal window: %.2f\n", median(targets[1].milestones) / anchor);
  std::printf("ratio window dashboard painted / minimal window: %.2f (fenwara %.0f ms / anchor %.0f ms)\n",
              program / anchor, program, anchor);
  return 0;
}
