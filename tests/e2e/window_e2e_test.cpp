// The game in a real X window under a window manager, and what the window system does to it
// from outside. Skipped where Xvfb, openbox or xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_process.h"
#include "profile_setup.h"
#include "qftool/profile_tool.h"

using namespace e2e;

namespace {

std::string OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path p = fs::path(dir) / program;
        if (!dir.empty() && access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

// The number a server started with -displayfd writes to `fd` once it listens: the server picks
// a free one itself, so tests started together never share a display (and a lock left by a
// server killed outright is the server's to judge). -1 when none came in time.
int ReadDisplayNumber(int fd, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return -1;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[32];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return -1;  // the server ended without a display
        text.append(buffer, static_cast<size_t>(got));
    }
    return std::isdigit(static_cast<unsigned char>(text[0])) ? std::atoi(text.c_str()) : -1;
}

// A server or the window manager, its output dropped (Xvfb writes much, and a full pipe would
// stop it); killed at the end.
class Helper {
public:
    ~Helper() {
        if (pid_ <= 0) return;
        // Asked first, so that a server takes its lock and socket away; then told.
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void Start(const std::vector<std::string>& argv, const std::string& display) {
        pid_ = fork();
        if (pid_ != 0) return;
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        std::vector<std::string> args = argv;
        std::vector<char*> p;
        for (std::string& a : args) p.push_back(a.data());
        p.push_back(nullptr);
        execv(p[0], p.data());
        _exit(127);
    }

private:
    pid_t pid_ = -1;
};

class RealWindowTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        xvfb_ = OnPath("Xvfb");
        openbox_ = OnPath("openbox");
        xdotool_ = OnPath("xdotool");
        if (xvfb_.empty() || openbox_.empty() || xdotool_.empty())
            GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        server_.Start({xvfb_, "-displayfd", std::to_string(ends[1]), "-screen", "0", "1024x768x24",
                       "-nolisten", "tcp"},
                      "");
        close(ends[1]);
        const int n = ReadDisplayNumber(ends[0], std::chrono::seconds(20));
        close(ends[0]);
        if (n < 0) GTEST_SKIP() << "Xvfb did not start";
        display_ = ":" + std::to_string(n);
        manager_.Start({openbox_}, display_);
        // A window mapped while the manager starts may never be mapped (and SDL waits for it):
        // wait until the manager has set its desktops.
        const auto ready = Clock::now() + std::chrono::seconds(20);
        std::string desktop;
        while (XdoTool({"get_desktop"}, &desktop) != 0 || desktop.empty() ||
               !std::isdigit(static_cast<unsigned char>(desktop[0]))) {
            if (Clock::now() > ready) GTEST_SKIP() << "openbox did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // xdotool's exit code; what it wrote in *out.
    int XdoTool(const std::vector<std::string>& args, std::string* out = nullptr) {
        GameProcess tool;
        tool.StartProgram(dir_, xdotool_, args, {"DISPLAY=" + display_}, true);
        const int code = tool.Wait(std::chrono::seconds(30));
        if (out) *out = tool.Output();
        return code;
    }

    // The game in a real window, as a player starts it from a terminal.
    void StartInWindow(const std::string& script) {
        // No session bus: D-Bus would start one of its own through the new display, which may
        // hang. On a real display SDL's D-Bus and input-method clients keep a few allocations to
        // the exit, with stacks the sanitizer cannot follow: no leak report here.
        game_.Start(dir_, script,
                    {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
                     "DBUS_SESSION_BUS_ADDRESS=disabled:", "ASAN_OPTIONS=detect_leaks=0"});
    }

    // Level 9's archive cut inside its directory: every read of it fails, also when tried again.
    void DamageLevelArchive() { fs::resize_file(dir_ / "level09.PAK", 20); }

    // The I/O error box as X reports it: its window, found by its title.
    bool IoErrorBoxOnDisplay() {
        std::string ids;
        return XdoTool({"search", "--sync", "--name", "^QUILLFRAY 2 - I/O Error$"}, &ids) == 0 &&
               !ids.empty();
    }

    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n += 1;
        return n;
    }

    std::string xvfb_, openbox_, xdotool_, display_;
    Helper server_, manager_;
};

TEST_F(RealWindowTest, AWindowDestroyedFromOutsideShutsDownInOrderWithExitZero) {
    StartInWindow("");
    ASSERT_TRUE(game_.WaitForLine("startup main loop", kStartTimeout)) << game_.Output();
    ASSERT_TRUE(game_.WaitForLine("clocks ms=1", kStartTimeout)) << game_.Output();
    ASSERT_EQ(XdoTool({"search", "--sync", "--name", "^Quillfray 2$", "windowclose"}), 0);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::string& out = game_.Output();
    EXPECT_EQ(out.find("X Error of failed request"), std::string::npos) << out;
    ExpectOrderedShutdown(game_.TraceLines());
    // The profile the first start made is whole.
    std::string text, error;
    EXPECT_TRUE(qftool::DescribeProfileFile((dir_ / "config" / "quillfray2" / "profile").string(),
                                            &text, &error))
        << error;
    EXPECT_NE(text.find("values 6\n"), std::string::npos) << text;
}

TEST_F(RealWindowTest, TerminationWhileTheIoErrorBoxIsOpenShutsDownInOrderWithExitZero) {
    DamageLevelArchive();
    StartInWindow("2 newgame arcade level09\n");
    ASSERT_TRUE(game_.WaitForLine("[QUILLFRAY 2 - I/O Error]", kStartTimeout)) << game_.Output();
    ASSERT_TRUE(IoErrorBoxOnDisplay());
    game_.Signal(SIGTERM);
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "termination requested"), lines.end());
    ExpectOrderedShutdown(lines);
    EXPECT_EQ(Count(game_.Output(), "[QUILLFRAY 2 - I/O Error]"), 1u) << game_.Output();
}

// The script's OK reaches the box on the display: the read is tried again and fails again, and
// the second box, without an answer, waits for the player, whose Escape is its Cancel.
TEST_F(RealWindowTest, TheScriptsBoxOkAnswersTheIoErrorBoxInTheWindow) {
    DamageLevelArchive();
    StartInWindow("1 box ok\n2 newgame arcade level09\n");
    // The second box follows the first at once: nothing runs between them but the line that
    // names where the load stood.
    ASSERT_TRUE(
        game_.WaitForLine("File: level09.PAK\nI/O error -1 while the level loads: "
                          "level09.PAK at [BKG_RND_SFX]\n[QUILLFRAY 2 - I/O Error]",
                          kStartTimeout))
        << game_.Output();
    ASSERT_TRUE(IoErrorBoxOnDisplay());
    // xdotool's own end may fail on the box that its key closed.
    XdoTool({"search", "--sync", "--name", "^QUILLFRAY 2 - I/O Error$", "windowactivate", "--sync",
             "key", "Escape"});
    EXPECT_EQ(game_.Wait(kRunTimeout), 1) << game_.Output();
    const std::string& out = game_.Output();
    EXPECT_EQ(Count(out, "Read Error!  < <<    \n\n    File: level09.PAK"), 2u) << out;
}

}  // namespace

namespace {

// The window's size as X reports it ("Geometry: WxH" of xdotool), empty while there is none.
std::string XWindowSize(const std::string& geometry) {
    const std::string key = "Geometry: ";
    const size_t at = geometry.find(key);
    if (at == std::string::npos) return {};
    const size_t end = geometry.find_first_of("\r\n", at);
    return geometry.substr(at + key.size(), end - at - key.size());
}

// The profile of a player who plays in a window (InWindow 1), below dir.
fs::path PlayInAWindow(const fs::path& dir) {
    const fs::path profile = dir / "config" / "quillfray2" / "profile";
    fs::create_directories(profile.parent_path());
    std::vector<std::string> args = {"set", profile.string(), "--number", "InWindow", "1"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    EXPECT_EQ(qftool::ProfileCommand(static_cast<int>(argv.size()), argv.data()), 0);
    return profile;
}

// A new resolution chosen in a window, and chosen in full screen before Alt+Return leads back to
// a window: the window takes the new size (a window that keeps the old one shows the view
// squeezed into it).
TEST_F(RealWindowTest, TheWindowTakesTheSizeOfANewResolution) {
    struct Case {
        const char* name;
        bool fullScreenFirst;
    };
    const Case cases[] = {{"in a window", false}, {"in full screen, then Alt+Return", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path profile = PlayInAWindow(dir_);
        ASSERT_EQ(ProfileSet(profile, "resolution", "0"), 0);

        std::string script = "0 menuitem 1\n";
        if (c.fullScreenFirst)
            script += "2 keydown Return alt\n4 keyup Return alt\n10 menuitem 1\n";
        // OPTIONS, RESOLUTION one step up (a right click), BACK.
        script += "20 down left\n22 up left\n30 menuitem 1\n32 down right\n34 up right\n";
        script += "40 menuitem 8\n42 down left\n44 up left\n50 menuitem 1\n";
        if (c.fullScreenFirst) script += "52 keydown Return alt\n54 keyup Return alt\n";
        // Time for X to be asked, on the paced clock.
        script += "400 quit\n";
        GameProcess game;  // its own output: the last case's lines are not this one's
        game.Start(
            dir_, script,
            {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
             "DBUS_SESSION_BUS_ADDRESS=disabled:", "ASAN_OPTIONS=detect_leaks=0", kPacedClock});
        ASSERT_TRUE(game.WaitForLine("display window 800x600", kStartTimeout)) << game.Output();
        // The window manager answers in its own time.
        std::string size;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            std::string geometry;
            XdoTool({"search", "--name", "^Quillfray 2$", "getwindowgeometry"}, &geometry);
            // The last size seen: the window goes with the game at the end of its script.
            const std::string now = XWindowSize(geometry);
            if (!now.empty()) size = now;
            if (size == "800x600") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(size, "800x600") << "the window as X has it";
        ASSERT_EQ(game.Wait(kRunTimeout), 0) << game.Output();
        std::vector<std::string> displays;
        for (const std::string& line : game.TraceLines())
            if (line.rfind("display ", 0) == 0) displays.push_back(line);
        const std::vector<std::string> wanted =
            c.fullScreenFirst
                ? std::vector<std::string>{"display window 640x480", "display full screen 640x480",
                                           "display full screen 800x600", "display window 800x600"}
                : std::vector<std::string>{"display window 640x480", "display window 800x600"};
        EXPECT_EQ(displays, wanted) << game.Output();
    }
}

// A close request of the window manager's (openbox's Alt+F4, as its close box) is one request:
// refused once, and the game plays on until its own quit.
TEST_F(RealWindowTest, OneCloseRequestIsRefusedOnce) {
    PlayInAWindow(dir_);
    game_.Start(dir_, "0 menuitem 0\n600 quit\n",
                {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
                 "DBUS_SESSION_BUS_ADDRESS=disabled:", "ASAN_OPTIONS=detect_leaks=0", kPacedClock});
    ASSERT_TRUE(game_.WaitForLine("menu rest Menu_00", kStartTimeout)) << game_.Output();
    ASSERT_EQ(XdoTool({"search", "--sync", "--name", "^Quillfray 2$", "windowactivate", "--sync",
                       "key", "alt+F4"}),
              0);
    ASSERT_TRUE(game_.WaitForLine("close request refused", std::chrono::seconds(30)))
        << game_.Output();
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<std::string> lines = game_.TraceLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "close request refused"), 1) << game_.Output();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "close request accepted"), 1)
        << "the quit's own";
}

// The crosshair's middle in a screenshot: the mean place of its red (the hens' combs are darker).
bool CrosshairAt(const qftool::RgbaImage& shot, int* x, int* y) {
    long sx = 0, sy = 0, n = 0;
    for (int py = 0; py < shot.height; ++py)
        for (int px = 0; px < shot.width; ++px) {
            const uint8_t* p = shot.At(px, py);
            if (p[0] >= 240 && p[1] < 90 && p[2] < 70) {
                sx += px;
                sy += py;
                ++n;
            }
        }
    if (n < 20) return false;
    *x = static_cast<int>(sx / n);
    *y = static_cast<int>(sy / n);
    return true;
}

// The crosshair starts where the pointer is, not at a spot of its own until the mouse moves.
// Full screen on the 1024x768 server shows the 640x480 view at 1.6 times its size; the pointer
// stands still from before the start, and the screenshot waits until the main menu has faded in.
TEST_F(RealWindowTest, TheCrosshairStartsWhereThePointerIs) {
    ASSERT_EQ(XdoTool({"mousemove", "800", "160"}), 0);
    game_.Start(dir_, "0 wait state 5\n0 wait state 0\n150 keydown F12\n152 keyup F12\n180 quit\n",
                {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
                 "DBUS_SESSION_BUS_ADDRESS=disabled:", "ASAN_OPTIONS=detect_leaks=0", kPacedClock});
    ASSERT_EQ(game_.Wait(kRunTimeout), 0) << game_.Output();
    const std::vector<qftool::RgbaImage> shots = ScreenshotsIn(dir_);
    ASSERT_EQ(shots.size(), 1u) << game_.Output();
    int x = 0, y = 0;
    ASSERT_TRUE(CrosshairAt(shots[0], &x, &y));
    EXPECT_NEAR(x, 500, 6);
    EXPECT_NEAR(y, 100, 6);
}

}  // namespace
