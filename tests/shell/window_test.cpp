// The real window on a virtual X display: the interface boots, its lock
// screen's first command comes back, and the shell is drawn. A screenshot of
// the display shows it: the boot splash gone, the sidebar with its border and
// the current page's highlighted entry.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
  double splash_share = 1;        // of the screen still in the splash's colour
  int sidebar_border_x = -1;      // the column drawn in the sidebar's border colour
  long current_entry_pixels = 0;  // highlighted entry left of that border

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

// The program in a window on its own virtual display, started in a temp home.
class WindowSession {
 public:
  WindowSession(const TempDir& dir, std::map<std::string, std::string> extra_env,
                const std::string& screen = "1600x1020")
      : dir_(dir) {
    xvfb_run_ = find_program("xvfb-run");
    xwd_ = find_program("xwd");
    std::map<std::string, std::string> env = {
        {"HOME", (dir / "home").string()},
        {"XDG_DATA_HOME", (dir / "data").string()},
        {"XDG_CONFIG_HOME", (dir / "config").string()},
        {"XDG_CACHE_HOME", (dir / "cache").string()},
        {"GSETTINGS_BACKEND", "memory"},
        {"NO_AT_BRIDGE", "1"},
    };
    env.merge(extra_env);
    if (!xvfb_run_) return;
    // The shell line tells the test where the display is and which process is
    // the program, then becomes the program.
    session_ = std::make_unique<ChildProcess>(
        xvfb_run_->string(),
        std::vector<std::string>{
            "-a", "-s", "-screen 0 " + screen + "x24 -nolisten tcp", "/bin/sh", "-c",
            R"(printf '%s\n%s\n%s\n' "$DISPLAY" "$XAUTHORITY" "$$" > "$0.part" && mv "$0.part" "$0" && exec "$1")",
            (dir / "display").string(), fenwara_binary()},
        env);
  }

  ~WindowSession() {
    if (!session_) return;
    if (program_ > 0) ::kill(program_, SIGTERM);
    if (!session_->wait(20s) && program_ > 0) {
      ::kill(program_, SIGKILL);
      session_->wait(10s);
    }
  }

  bool tools_found() const { return xvfb_run_ && xwd_; }
  ChildProcess& process() { return *session_; }
  // Sends `signal` to the program itself (not to the display's wrapper).
  void signal(int signal) const {
    if (program_ > 0) ::kill(program_, signal);
  }

  // Whether the program has started on its display (read once it has).
  bool started() {
    if (program_ > 0) return true;
    const fs::path file = dir_ / "display";
    if (!fs::exists(file)) return false;
    std::istringstream lines(read_file(file));
    std::string pid_text;
    std::getline(lines, display_);
    std::getline(lines, xauthority_);
    std::getline(lines, pid_text);
    program_ = static_cast<pid_t>(std::stol(pid_text));
    return program_ > 0;
  }

  std::optional<Screenshot> screenshot() {
    const fs::path dump = dir_ / "screen.xwd";
    ChildProcess capture(xwd_->string(), {"-root", "-silent", "-display", display_, "-out", dump.string()},
                         {{"XAUTHORITY", xauthority_}});
    if (capture.wait(20s) != 0) return std::nullopt;
    return parse_xwd(read_file(dump));
  }

  // The display's window tree as xwininfo prints it (names and sizes).
  std::string window_tree() {
    ChildProcess tree("xwininfo", {"-root", "-tree", "-display", display_},
                      {{"XAUTHORITY", xauthority_}, {"LC_ALL", "C.UTF-8"}});
    if (tree.wait(20s) != 0) return "";
    return tree.output();
  }

 private:
  const TempDir& dir_;
  std::optional<fs::path> xvfb_run_;
  std::optional<fs::path> xwd_;
  std::unique_ptr<ChildProcess> session_;
  std::string display_;
  std::string xauthority_;
  pid_t program_ = -1;
};

bool interface_embedded() {
  const auto document = shell::serve_asset("/index.html");
  return document && document->body.find("boot-splash") != std::string::npos;
}

// A screen on which the window is drawn but shows neither the splash nor the
// interface: the desktop's grey or the web view's white.
bool blank_window(const Screenshot& shot) {
  std::map<std::uint32_t, long> counts;
  for (auto pixel : shot.pixels) ++counts[pixel];
  const auto [colour, pixels] =
      *std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  const bool mostly_one_colour = pixels >= static_cast<long>(shot.pixels.size()) * 9 / 10;
  return mostly_one_colour && colour != kSplashBackground && colour != 0x000000;
}

TEST(WindowSmoke, InterfaceBootsThroughTheLockScreenIntoTheShell) {
  if (!interface_embedded()) GTEST_SKIP() << "the interface is not embedded in this build";
  TempDir dir;
  // On this machine's bare C locale: no LANG, LC_ALL or LANGUAGE.
  WindowSession window(dir, {{"FENWARA_REPORT_PAGE_LOCALE", "1"}});
  ASSERT_TRUE(window.tools_found()) << "xvfb-run and xwd are needed (scripts/setup installs xvfb and x11-apps)";

  BootView view;
  bool exited = false;
  int blank_frames = 0;
  int frames = 0;
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (window.process().wait(20ms)) {
      exited = true;
      break;
    }
    if (window.started()) {
      if (auto shot = window.screenshot()) {
        ++frames;
        view = inspect(*shot);
        if (view.booted()) break;
        // From its first frame the window shows the splash's colour.
        blank_frames += blank_window(*shot) ? 1 : 0;
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  const auto locale = window.process().read_line(30s);
  const std::string log = window.process().error_output();

  ASSERT_FALSE(exited) << "the window stopped before the interface booted:\n" << log;
  EXPECT_TRUE(view.booted()) << view.describe() << "\n" << log;
  EXPECT_EQ(blank_frames, 0) << "of " << frames << " screenshots before the boot";
  const fs::path app_data = dir / "data" / "com.tolmerin.fenwara";
  EXPECT_TRUE(fs::exists(app_data / "fenwara.db"));
  // Page storage is kept under the application data folder, not in memory.
  EXPECT_TRUE(fs::is_directory(app_data / "webview" / "data")) << log;

  // The page speaks French though the desktop does not.
  ASSERT_TRUE(locale.has_value()) << log;
  const std::string prefix = "Fenwara page locale: ";
  ASSERT_TRUE(locale->starts_with(prefix)) << *locale;
  const Json page = Json::parse(locale->substr(prefix.size()));
  EXPECT_EQ(page["language"], "fr-FR");
  EXPECT_EQ(page["lang"], "fr");
  EXPECT_EQ(page["number"], "1\u202f234,5");
  EXPECT_EQ(page["month"], "décembre 2026");
}

// The size of the window named "Fenwara" in xwininfo's tree, as "WIDTHxHEIGHT".
std::optional<std::string> window_size(const std::string& tree) {
  const auto name = tree.find("\"Fenwara\": (");
  if (name == std::string::npos) return std::nullopt;
  const auto close = tree.find(')', name);
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(tree.substr(close + 1));
  std::string geometry;
  rest >> geometry;
  const auto plus = geometry.find('+');
  if (plus == std::string::npos) return std::nullopt;
  return geometry.substr(0, plus);
}

TEST(WindowSmoke, TheWindowOpensWithinTheScreen) {
  // No window manager maximises it on a bare display: its own size has to fit.
  struct Case {
    std::string screen;
    std::string size;
  };
  for (const auto& c :
       std::vector<Case>{{"1024x700", "1024x700"}, {"1280x1200", "1280x1020"}, {"1920x1200", "1600x1020"}}) {
    SCOPED_TRACE(c.screen);
    TempDir dir;
    WindowSession window(dir, {}, c.screen);
    ASSERT_TRUE(window.tools_found()) << "xvfb-run and xwd are needed (scripts/setup installs xvfb and x11-apps)";
    std::optional<std::string> size;
    std::string tree;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!size && std::chrono::steady_clock::now() < deadline && !window.process().wait(100ms)) {
      if (!window.started()) continue;
      tree = window.window_tree();
      size = window_size(tree);
    }
    ASSERT_TRUE(size.has_value()) << tree << window.process().error_output();
    EXPECT_EQ(*size, c.size) << tree;
  }
}

TEST(WindowSmoke, StartUpFailuresAreShownInADialogBeforeTheProgramEnds) {
  ASSERT_TRUE(find_program("xwininfo")) << "xwininfo is needed (scripts/setup installs x11-utils)";
  struct Case {
    std::string name;
    std::function<void(const fs::path& app_data)> prepare;
    std::string message;
  };
  sqlite3* holder = nullptr;
  const std::vector<Case> cases = {
      {"a folder in place of the database",
       [](const fs::path& app_data) { fs::create_directories(app_data / "fenwara.db"); },
       "Impossible d'initialiser la base de données"},
      {"a file in place of the data folder",
       [](const fs::path& app_data) {
         fs::create_directories(app_data.parent_path());
         std::ofstream(app_data) << "x";
       },
       "Failed to setup app: error encountered during setup hook: "},
      {"another program holding the database",
       [&holder](const fs::path& app_data) {
         fs::create_directories(app_data);
         ASSERT_EQ(sqlite3_open((app_data / "fenwara.db").c_str(), &holder), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; CREATE TABLE held(x); BEGIN EXCLUSIVE;",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
       },
       "Impossible d'initialiser la base de données"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.prepare(dir / "data" / "com.tolmerin.fenwara");
    WindowSession window(dir, {});
    ASSERT_TRUE(window.tools_found());

    bool exited = false;
    bool dialog = false;
    std::string tree;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!dialog && std::chrono::steady_clock::now() < deadline) {
      if (window.process().wait(100ms)) {
        exited = true;
        break;
      }
      if (window.started()) {
        tree = window.window_tree();
        dialog = tree.find("\"Fenwara — démarrage impossible\"") != std::string::npos;
      }
    }
    const std::string log = window.process().error_output();
    EXPECT_FALSE(exited) << "the program ended without showing its message:\n" << log;
    EXPECT_TRUE(dialog) << tree;
    // The message also goes to the error stream, and the program waits for the user.
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_FALSE(window.process().wait(500ms).has_value());
    if (holder) sqlite3_close(std::exchange(holder, nullptr));
  }
}

// The number of owners in the file alone; none while it cannot be read.
std::optional<long> owners_in(const fs::path& database) {
  sqlite3* db = nullptr;
  std::optional<long> owners;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, "SELECT COUNT(*) FROM owner",
        [](void* out, int, char** values, char**) {
          *static_cast<std::optional<long>*>(out) = std::stol(values[0]);
          return 0;
        },
        &owners, nullptr);
  }
  sqlite3_close(db);
  return owners;
}

// SIGTERM or Ctrl-C close the window as its close button does: the program
// closes the database, whose log goes back into fenwara.db, and exits 0.
TEST(WindowSmoke, SigtermOrSigintCloseTheDatabaseAndEndTheProgram) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    TempDir dir;
    const fs::path database = dir / "data" / "com.tolmerin.fenwara" / "fenwara.db";
    WindowSession window(dir, {});
    ASSERT_TRUE(window.tools_found());
    // Up once its first owner is written.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && !window.process().wait(100ms)) {
      if (window.started() && fs::exists(database) && owners_in(database) == 1) break;
    }
    ASSERT_EQ(owners_in(database), 1) << window.process().error_output();

    window.signal(signal);
    EXPECT_EQ(window.process().wait(30s), 0) << window.process().error_output();
    EXPECT_FALSE(fs::exists(database.string() + "-wal"));
    TempDir copy;
    fs::copy_file(database, copy / "fenwara.db");
    EXPECT_EQ(owners_in(copy / "fenwara.db"), 1);
  }
}

}  // namespace
}  // namespace fw::test
