// The real window on a virtual X display: the interface boots, its lock
// screen's first command comes back, and the shell is drawn. A screenshot of
// the display shows it: the boot splash gone, the sidebar with its border and
// the current page's highlighted entry.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "shell/assets.hpp"
#include "support/process.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t kSplashBackground = 0xf8fafc;
constexpr std::uint32_t kSidebarBorder = 0xe5e7eb;
constexpr std::uint32_t kCurrentPageEntry = 0xdbeafe;

std::optional<fs::path> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// An X window dump (xwd) of a true-colour screen, as 0xRRGGBB pixels.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::optional<Screenshot> parse_xwd(const std::string& data) {
  auto header = [&](int field) -> std::uint32_t {  // big-endian 32-bit fields
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + field * 4;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  };
  if (data.size() < 100) return std::nullopt;
  const std::uint32_t header_size = header(0), format = header(2), width = header(4), height = header(5),
                      byte_order = header(7), bits_per_pixel = header(11), bytes_per_line = header(12),
                      red_mask = header(14), green_mask = header(15), blue_mask = header(16), colours = header(19);
  if (format != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24) || width == 0 || height == 0) return std::nullopt;
  const std::size_t offset = header_size + std::size_t{colours} * 12;
  if (data.size() < offset + std::size_t{bytes_per_line} * height) return std::nullopt;

  auto channel = [](std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0u;
    return (pixel & mask) >> std::countr_zero(mask);
  };
  Screenshot shot{static_cast<int>(width), static_cast<int>(height), {}};
  shot.pixels.reserve(std::size_t{width} * height);
  const std::size_t bytes = bits_per_pixel / 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(data.data()) + offset + std::size_t{y} * bytes_per_line;
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + x * bytes;
      std::uint32_t pixel = 0;
      for (std::size_t i = 0; i < bytes; ++i) {
        pixel |= std::uint32_t{p[byte_order == 0 ? i : bytes - 1 - i]} << (8 * i);
      }
      shot.pixels.push_back((channel(pixel, red_mask) << 16) | (channel(pixel, green_mask) << 8) |
                            channel(pixel, blue_mask));
    }
  }
  return shot;
}

struct BootView {
  double splash_share = 1;       // of the screen still in the splash's colour
  int sidebar_border_x = -1;     // the column drawn in the sidebar's border colour
  long current_entry_pixels = 0; // highlighted entry left of that border

  bool booted() const { return splash_share < 0.5 && sidebar_border_x >= 0 && current_entry_pixels >= 1000; }
  std::string describe() const {
    std::ostringstream out;
    out << "splash share " << splash_share << ", sidebar border column " << sidebar_border_x
        << ", current page entry pixels " << current_entry_pixels;
    return out.str();
  }
};

BootView inspect(const Screenshot& shot) {
  BootView view;
  long splash = 0;
  for (auto pixel : shot.pixels) splash += pixel == kSplashBackground;
  view.splash_share = static_cast<double>(splash) / static_cast<double>(shot.pixels.size());
  for (int x = shot.width / 20; x < shot.width / 2 && view.sidebar_border_x < 0; ++x) {
    int border = 0;
    for (int y = 0; y < shot.height; ++y) border += shot.at(x, y) == kSidebarBorder;
    if (border >= shot.height * 95 / 100) view.sidebar_border_x = x;
  }
  if (view.sidebar_border_x < 0) return view;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < view.sidebar_border_x; ++x) view.current_entry_pixels += shot.at(x, y) == kCurrentPageEntry;
  }
  return view;
}

TEST(WindowSmoke, InterfaceBootsThroughTheLockScreenIntoTheShell) {
  const auto document = shell::serve_asset("/index.html");
  if (!document || document->body.find("boot-splash") == std::string::npos) {
    GTEST_SKIP() << "the interface is not embedded in this build";
  }
  const auto xvfb_run = find_program("xvfb-run");
  const auto xwd = find_program("xwd");
  ASSERT_TRUE(xvfb_run && xwd) << "xvfb-run and xwd are needed (scripts/setup installs xvfb and x11-apps)";

  TempDir dir;
  const fs::path data = dir / "data";
  const fs::path started = dir / "display";
  std::map<std::string, std::string> env = {
      {"HOME", (dir / "home").string()},          {"XDG_DATA_HOME", data.string()},
      {"XDG_CONFIG_HOME", (dir / "config").string()}, {"XDG_CACHE_HOME", (dir / "cache").string()},
      {"GSETTINGS_BACKEND", "memory"},            {"NO_AT_BRIDGE", "1"},
  };
  // The shell line tells the test where the display is and which process is
  // the program, then becomes the program.
  ChildProcess session(xvfb_run->string(),
                       {"-a", "-s", "-screen 0 1600x1020x24 -nolisten tcp", "/bin/sh", "-c",
                        R"(printf '%s\n%s\n%s\n' "$DISPLAY" "$XAUTHORITY" "$$" > "$0.part" && mv "$0.part" "$0" && exec "$1")",
                        started.string(), fenwara_binary()},
                       env);
  ASSERT_GT(session.pid(), 0);

  std::string display, xauthority;
  pid_t program = -1;
  BootView view;
  bool exited = false;
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (session.wait(20ms)) {
      exited = true;
      break;
    }
    if (program < 0 && fs::exists(started)) {
      std::istringstream lines(read_file(started));
      std::string pid_text;
      std::getline(lines, display);
      std::getline(lines, xauthority);
      std::getline(lines, pid_text);
      program = static_cast<pid_t>(std::stol(pid_text));
    }
    if (program > 0) {
      const fs::path dump = dir / "screen.xwd";
      ChildProcess capture(xwd->string(), {"-root", "-silent", "-display", display, "-out", dump.string()},
                           {{"XAUTHORITY", xauthority}});
      if (capture.wait(20s) == 0) {
        if (auto shot = parse_xwd(read_file(dump))) {
          view = inspect(*shot);
          if (view.booted()) break;
        }
      }
    }
    std::this_thread::sleep_for(300ms);
  }

  if (program > 0) ::kill(program, SIGTERM);
  if (!session.wait(20s) && program > 0) {
    ::kill(program, SIGKILL);
    session.wait(10s);
  }
  const std::string log = session.error_output();

  ASSERT_FALSE(exited) << "the window stopped before the interface booted:\n" << log;
  EXPECT_TRUE(view.booted()) << view.describe() << "\n" << log;
  const fs::path app_data = data / "com.tolmerin.fenwara";
  EXPECT_TRUE(fs::exists(app_data / "fenwara.db"));
  // Page storage is kept under the application data folder, not in memory.
  EXPECT_TRUE(fs::is_directory(app_data / "webview" / "data")) << log;
}

}  // namespace
}  // namespace fw::test
