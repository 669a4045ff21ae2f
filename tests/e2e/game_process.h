// Shared by the end-to-end tests: runs the real game headless with a per-test working
// directory, runtime directory and input script, reads its trace from stderr, and always
// kills it at the end.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/build_paths.h"
#include "common/free_ports.h"
#include "qftool/image_writers.h"
#include "qftool/muz_tool.h"
#include "qftool/pak_tool.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: they catch a hung game, not a slow one. A scripted run gives the same result at
// any load, and a busy machine running the sanitizer build may take minutes for it.
inline constexpr auto kStartTimeout = std::chrono::seconds(180);
inline constexpr auto kRunTimeout = std::chrono::seconds(300);

// The clock of a scripted run: the script clock as fast as the machine runs it (the same trace
// and pictures at any speed), or paced to the wall clock where a test meets something that keeps
// real time: another copy or a server, the disk driver's capture, the films' sound.
inline const std::string kFreeClock = "QF_SCRIPT_CLOCK=free";
inline const std::string kPacedClock = "QF_SCRIPT_CLOCK=paced";

// The films stay out of a test's working directory unless the test asks for them: the intro
// then passes at once, as for a film that cannot open.
inline bool IsFilm(const fs::path& path) {
    return path.extension() == ".avi";
}

inline std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// With QF_E2E_KEEP=<folder>, every process's trace and every screenshot a test leaves are kept
// in <folder>/<test>/, so that two runs of the suite can be compared file by file.
inline fs::path KeepFolder() {
    const char* keep = std::getenv("QF_E2E_KEEP");
    if (!keep || !*keep) return {};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return {};
    return fs::path(keep) / (std::string(info->test_suite_name()) + "." + info->name());
}

class GameProcess {
public:
    ~GameProcess() {
        Kill();
        KeepTrace();
    }

    // extraEnv: the SDL audio driver settings (the sound tests choose other drivers) and any
    // variable that replaces the test's own (the crash tests' sanitizer options).
    void Start(const fs::path& dir, const std::string& script,
               const std::vector<std::string>& extraEnv = {"SDL_AUDIODRIVER=dummy"}) {
        const fs::path scriptPath = dir / "script.txt";
        std::ofstream(scriptPath) << script;
        // Headless unless the test gives a video driver (a real window).
        std::vector<std::string> env;
        if (!Replaces(extraEnv, "SDL_VIDEODRIVER=")) env.push_back("SDL_VIDEODRIVER=dummy");
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        env.push_back("XDG_RUNTIME_DIR=" + (dir / "run").string());
        env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        env.push_back("QF_TRACE=1");
        env.push_back("QF_SCRIPT=" + scriptPath.string());
        // Every run starts from one seed, so a run replays (a test may give its own).
        if (!Replaces(extraEnv, "QF_SEED=")) env.push_back("QF_SEED=1");
        if (!Replaces(extraEnv, "QF_SCRIPT_CLOCK=")) env.push_back(kFreeClock);
        fs::create_directories(dir / "run");
        fs::create_directories(dir / "config");
        fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
        StartProgram(dir, build_paths::kGameBinary, {}, env);
    }

    // Any program in dir with the arguments, its stderr read as the game's is; env: variables
    // added to the test's own environment (from which every QF_, XDG_ and SDL_ one is taken,
    // and every one env gives anew).
    void StartProgram(const fs::path& dir, const std::string& binary,
                      const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnv, bool withStdout = false) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("QF_", 0) == 0 || v.rfind("XDG_", 0) == 0 || v.rfind("SDL_", 0) == 0 ||
                Replaces(extraEnv, v.substr(0, v.find('=') + 1)))
                continue;
            env.push_back(v);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<std::string> argvText = {binary};
        argvText.insert(argvText.end(), args.begin(), args.end());

        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            // Where allowed (root, as CI runs): ahead of whatever else keeps the cores busy. A
            // raised nice value still waits behind a full machine's queue; the round-robin
            // class does not (the kernel keeps a share of each second for everything else).
            if (realTime_) {
                sched_param param{};
                param.sched_priority = 1;
                if (sched_setscheduler(0, SCHED_RR, &param) != 0)
                    (void)setpriority(PRIO_PROCESS, 0, kRealTimeNice);
            }
            dup2(pipeFds[1], 2);
            if (withStdout) dup2(pipeFds[1], 1);
            close(pipeFds[0]);
            close(pipeFds[1]);
            if (chdir(dir.c_str()) != 0) _exit(127);
            std::vector<char*> envp;
            for (std::string& v : env) envp.push_back(v.data());
            envp.push_back(nullptr);
            std::vector<char*> argv;
            for (std::string& a : argvText) argv.push_back(a.data());
            argv.push_back(nullptr);
            execve(binary.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(pipeFds[1]);
        fd_ = pipeFds[0];
        fcntl(fd_, F_SETFL, O_NONBLOCK);
    }

    // For a test that measures the game against the wall clock: the next start runs at a higher
    // priority where the system allows it, so that a loaded machine does not slow what it
    // measures.
    void MeasuresRealTime() { realTime_ = true; }

    // Reads what the game wrote until the line appears (true) or the time is up.
    bool WaitForLine(const std::string& needle, Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            if (Output().find(needle) != std::string::npos) return true;
            if (Clock::now() >= deadline || !ReadSome(deadline)) return false;
        }
    }

    // The exit code, or -1 after the time-out (the process is then killed).
    int Wait(Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        while (ReadSome(deadline)) {
        }
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                while (ReadSome(Clock::now())) {
                }
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return 128 + WTERMSIG(status);
            }
            if (Clock::now() >= deadline) {
                Kill();
                return -1;
            }
            usleep(10000);
        }
    }

    void Signal(int sig) {
        if (pid_ > 0) kill(pid_, sig);
    }

    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

    const std::string& Output() const { return output_; }

    // The trace lines of the run into the keep folder, once, in the order processes end.
    void KeepTrace() {
        const fs::path keep = KeepFolder();
        if (keep.empty() || output_.empty() || kept_) return;
        kept_ = true;
        fs::create_directories(keep);
        int n = 0;
        while (fs::exists(keep / ("process" + std::to_string(n) + ".trace"))) n += 1;
        std::ofstream out(keep / ("process" + std::to_string(n) + ".trace"));
        for (const std::string& l : TraceLines()) out << l << "\n";
    }

    std::vector<std::string> TraceLines() const {
        std::vector<std::string> lines;
        std::istringstream in(output_);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("QF_TRACE ", 0) == 0) lines.push_back(line.substr(9));
        }
        return lines;
    }

private:
    // Whether env sets the variable of prefix ("NAME=").
    static bool Replaces(const std::vector<std::string>& env, const std::string& prefix) {
        for (const std::string& x : env)
            if (x.substr(0, x.find('=') + 1) == prefix) return true;
        return false;
    }

    // False at the end of the output or when the deadline has passed.
    bool ReadSome(Clock::time_point deadline) {
        if (fd_ < 0) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd_, POLLIN, 0};
        const int r = poll(
            &p, 1, static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left.count(), 200))));
        if (r <= 0) return Clock::now() < deadline;
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) {
            close(fd_);
            fd_ = -1;
            return false;
        }
        output_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
    bool kept_ = false;
    bool realTime_ = false;
    static constexpr int kRealTimeNice = -10;
};

// Copies of the game side by side on one machine. Each instance name has its own profile
// (XDG_CONFIG_HOME), lock directory (XDG_RUNTIME_DIR) and working directory of links to the
// built data (screenshots and "qferror.log" land there), and all share the test's network
// port base; a copy started again with a name in use shares that copy's directories.
class GameCopies {
public:
    explicit GameCopies(const fs::path& root)
        : root_(root), portBase_(testports::FreePortBase(kGamePorts)) {}
    ~GameCopies() {
        for (auto& c : copies_) c->Kill();
    }
    uint16_t PortBase() const { return portBase_; }

    // extraEnv: variables added to the copy's own (the network menu's tests run the dialogs
    // as the model alone).
    GameProcess& StartCopy(const std::string& instance, const std::string& script,
                           const std::vector<std::string>& extraEnv = {}) {
        const fs::path dir = CopyDir(instance);
        copies_.push_back(std::make_unique<GameProcess>());
        // The mix follows the copy's script clock (the capture), not a device playing in real
        // time: the logic asks whether a sound still plays, and a copy waiting for its peers
        // must find the same answer at any load.
        std::vector<std::string> env = {
            "SDL_AUDIODRIVER=dummy",   "QF_AUDIO_CAPTURE=/dev/null",
            "QF_INSTANCE=" + instance, "QF_NET_PORT=" + std::to_string(portBase_),
            "QF_STAY_ACTIVE=1",        kPacedClock};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        copies_.back()->Start(dir, script, env);
        return *copies_.back();
    }

    // The copy's working directory, made with its links to the built data on first use.
    fs::path CopyDir(const std::string& instance) {
        const fs::path dir = root_ / instance;
        if (!fs::exists(dir)) {
            fs::create_directories(dir);
            const fs::path data = build_paths::kDataDir;
            for (const auto& item : fs::directory_iterator(data)) {
                const std::string name = item.path().filename().string();
                if (item.is_regular_file() && !IsFilm(item.path()))
                    fs::create_symlink(item.path(), dir / name);
            }
        }
        return dir;
    }
    // The profile file of the copy of that name (its folders made, private as the game
    // makes them), for a test to prepare before the copy starts.
    fs::path ProfileOf(const std::string& instance) {
        const fs::path config = CopyDir(instance) / "config";
        fs::create_directories(config / "quillfray2");
        for (const fs::path& p : {config, config / "quillfray2"})
            fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
        return config / "quillfray2" / "profile";
    }

    // qf_fake_server (--kind lobby or hiscore) on a free port outside the game ports, probing
    // those; args: the scenario and the rest of its command line. Its port once it listens, 0
    // when it did not come up; fake points to its process.
    uint16_t StartFakeServer(const std::string& kind, const std::vector<std::string>& args,
                             GameProcess** fake = nullptr,
                             std::chrono::milliseconds lifetime = std::chrono::seconds(170)) {
        uint16_t port = 0;
        for (int i = 0; i < 50 && port == 0; ++i) {
            port = testports::FreePortBase(1);
            if (port >= portBase_ && port < portBase_ + kGamePorts) port = 0;
        }
        if (port == 0) return 0;
        const fs::path dir = root_ / ("fake_" + kind);
        fs::create_directories(dir);
        std::vector<std::string> all = {"--kind",       kind,
                                        "--port",       std::to_string(port),
                                        "--timeout-ms", std::to_string(lifetime.count())};
        all.insert(all.end(), args.begin(), args.end());
        copies_.push_back(std::make_unique<GameProcess>());
        GameProcess& p = *copies_.back();
        p.StartProgram(dir, build_paths::kFakeServer, all,
                       {"QF_NET_PORT=" + std::to_string(portBase_)}, true);
        if (fake) *fake = &p;
        return p.WaitForLine("fake listening", kStartTimeout) ? port : 0;
    }

private:
    // The game ports of a test: its base and the ports after it that a host may take.
    static constexpr int kGamePorts = 8;
    fs::path root_;
    uint16_t portBase_;
    std::vector<std::unique_ptr<GameProcess>> copies_;
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("qf_e2e_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path data = build_paths::kDataDir;
        // The archives and the music as the game finds them.
        for (const auto& item : fs::directory_iterator(data)) {
            const std::string name = item.path().filename().string();
            if (item.is_regular_file() && !IsFilm(item.path()))
                fs::copy_file(item.path(), dir_ / name, fs::copy_options::overwrite_existing);
        }
    }
    void CopyFilms() {
        for (const auto& item : fs::directory_iterator(fs::path(build_paths::kDataDir)))
            if (item.is_regular_file() && IsFilm(item.path()))
                fs::copy_file(item.path(), dir_ / item.path().filename(),
                              fs::copy_options::overwrite_existing);
    }

    void TearDown() override {
        if (HasFailure()) {
            std::fprintf(stderr, "--- game output (%s)\n%s\n---\n", dir_.c_str(),
                         game_.Output().c_str());
        }
        game_.Kill();
        second_.Kill();
        game_.KeepTrace();
        second_.KeepTrace();
        const fs::path keep = KeepFolder();
        if (!keep.empty()) {
            fs::create_directories(keep);
            // A copy's pictures under its folder's name: every copy numbers its own from 0.
            for (const auto& item : fs::recursive_directory_iterator(dir_))
                if (Upper(item.path().extension().string()) == ".BMP") {
                    std::string name = fs::relative(item.path(), dir_).string();
                    std::replace(name.begin(), name.end(), '/', '-');
                    fs::copy_file(item.path(), keep / name, fs::copy_options::overwrite_existing);
                }
        }
        fs::remove_all(dir_);
    }

    static std::vector<std::string> ShutdownSteps(const std::vector<std::string>& lines) {
        std::vector<std::string> steps;
        for (const std::string& l : lines)
            if (l.rfind("shutdown ", 0) == 0) steps.push_back(l);
        return steps;
    }

    static void ExpectOrderedShutdown(const std::vector<std::string>& lines) {
        const std::vector<std::string> want = {
            "shutdown 1 film",
            "shutdown 2 sound",
            "shutdown 3 text renderer",
            "shutdown 4 text pictures",
            "shutdown 5 instance mutex",
            "shutdown 6 menu file",
            "shutdown 7 network sessions",
            "shutdown 8 network lock",
            "shutdown 9 archives and files",
            "shutdown 10 com",
            "shutdown 11 input",
            "shutdown 12 timers",
            "shutdown 13 display",
            "shutdown 14 exit",
        };
        EXPECT_EQ(ShutdownSteps(lines), want);
    }

    fs::path dir_;
    GameProcess game_;
    GameProcess second_;
};

// The F12 screenshots written into dir, in the order they were taken.
inline std::vector<qftool::RgbaImage> ScreenshotsIn(const fs::path& dir) {
    std::vector<fs::path> paths;
    for (const auto& item : fs::directory_iterator(dir))
        if (item.path().extension() == ".BMP") paths.push_back(item.path());
    std::sort(paths.begin(), paths.end());
    std::vector<qftool::RgbaImage> shots;
    for (const fs::path& p : paths) shots.push_back(qftool::ReadBmp(qftool::ReadBytes(p.string())));
    return shots;
}

// The run's screenshots moved aside under names of their own (the keep folder of
// QF_E2E_KEEP gets every size's), so the next run's are the only ones left in dir.
inline void SetShotsAside(const fs::path& dir, const std::string& tag) {
    fs::create_directories(dir / "shots");
    for (const auto& item : fs::directory_iterator(dir))
        if (item.path().extension() == ".BMP")
            fs::rename(item.path(), dir / "shots" / (tag + "-" + item.path().filename().string()));
}

// The banners' dark body (fill colour 1) in the rows y0 to y1 of a screenshot: a word is
// there.
inline int DarkPixels(const qftool::RgbaImage& shot, int y0, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(y1, shot.height); ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* p = shot.At(x, y);
            n += p[0] < 8 && p[1] < 8 && p[2] < 16;
        }
    return n;
}

// A grab is the window's size, which the game's own BMP reader does not take: its 24-bit
// bottom-up rows read here.
inline qftool::RgbaImage ReadGrab(const fs::path& path) {
    const std::vector<uint8_t> b = qftool::ReadBytes(path.string());
    const auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    };
    qftool::RgbaImage image;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return image;
    image.width = static_cast<int>(u32(18));
    image.height = static_cast<int>(u32(22));
    const size_t row = (static_cast<size_t>(image.width) * 3 + 3) / 4 * 4;
    if (b.size() < u32(10) + row * static_cast<size_t>(image.height)) return qftool::RgbaImage{};
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p =
                &b[u32(10) + row * static_cast<size_t>(image.height - 1 - y) + 3 * x];
            uint8_t* out = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = 255;
        }
    return image;
}

struct ClockSample {
    long long ms = 0, total = 0, ui = 0, game = 0, timer = 0;
    int frozen = 0, state = 0;
    int score = 0, mode = 0, level = 0;
};

inline std::vector<ClockSample> ClockSamples(const std::vector<std::string>& lines) {
    std::vector<ClockSample> out;
    for (const std::string& l : lines) {
        ClockSample s;
        long long calls = 0;
        if (std::sscanf(l.c_str(),
                        "clocks ms=%lld total=%lld calls=%lld ui=%lld game=%lld timer=%lld "
                        "frozen=%d state=%d score=%d mode=%d level=%d",
                        &s.ms, &s.total, &calls, &s.ui, &s.game, &s.timer, &s.frozen, &s.state,
                        &s.score, &s.mode, &s.level) >= 8)
            out.push_back(s);
    }
    return out;
}

// The sample music into the folder, every piece but the audible ones (upper-case names) made
// a silent looping piece, so that whatever the capture holds comes from those.
inline void SilenceMusicBut(const fs::path& dir, const std::set<std::string>& audible) {
    std::vector<uint8_t> silent;
    std::string error;
    ASSERT_TRUE(qftool::BuildMuz(qftool::MakeSilentFrames(200), 0, &silent, &error)) << error;
    int pieces = 0;
    for (const auto& item : fs::directory_iterator(build_paths::kDataDir)) {
        if (Upper(item.path().extension().string()) != ".MUZ") continue;
        pieces += 1;
        const fs::path to = dir / item.path().filename();
        if (audible.count(Upper(item.path().filename().string())))
            fs::copy_file(item.path(), to, fs::copy_options::overwrite_existing);
        else
            qftool::WriteBytes(to.string(), silent);
    }
    EXPECT_GT(pieces, 2);
}

// The loudest sample of a disk-driver capture (s16 stereo).
inline int CapturePeak(const fs::path& capture) {
    std::ifstream in(capture, std::ios::binary);
    int peak = 0;
    for (uint8_t b[2]; in.read(reinterpret_cast<char*>(b), 2);) {
        const int v = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
        peak = std::max(peak, v < 0 ? -v : v);
    }
    return peak;
}

// The bytes of one entry of an archive the game reads (empty when it is missing).
inline std::vector<uint8_t> PakEntryBytes(const fs::path& pak, const std::string& name) {
    const std::vector<uint8_t> bytes = qftool::ReadBytes(pak.string());
    for (const qftool::PakListing& l : qftool::ReadPakDirectory(bytes))
        if (l.name == name) return {bytes.begin() + l.offset, bytes.begin() + l.offset + l.size};
    return {};
}

// A screenshot pixel as the game's 565 colour.
inline uint16_t Pixel565(const uint8_t* rgb) {
    return static_cast<uint16_t>((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3);
}

// The copied archive with the entry `name` replaced by data, a text entry when text is set
// (the entry must exist).
inline void ReplaceEntry(const fs::path& archive, const std::string& name,
                         const std::vector<uint8_t>& data, bool text = false) {
    const std::vector<uint8_t> bytes = qftool::ReadBytes(archive.string());
    std::vector<qftool::PakEntrySpec> entries;
    bool replaced = false;
    for (const qftool::PakListing& l : qftool::ReadPakDirectory(bytes)) {
        qftool::PakEntrySpec e;
        e.name = l.name;
        if (l.name == name) {
            e.data = data;
            e.text = text;
            replaced = true;
        } else if (static_cast<size_t>(l.offset) + l.size <= bytes.size()) {
            e.data.assign(bytes.begin() + l.offset, bytes.begin() + l.offset + l.size);
        }
        entries.push_back(e);
    }
    ASSERT_TRUE(replaced) << name;
    qftool::WritePak(archive.string(), entries);
}

// The copied archive with the text entry `name` replaced by text (the entry must exist).
inline void ReplaceTextEntry(const fs::path& archive, const std::string& name,
                             const std::string& text) {
    ReplaceEntry(archive, name, std::vector<uint8_t>(text.begin(), text.end()), true);
}

// Script lines: a key pressed and let go, a left click, an F12 screenshot, a shot at a named
// element, at call.
inline std::string ScriptKey(int call, const std::string& name) {
    return std::to_string(call) + " keydown " + name + "\n" + std::to_string(call + 2) + " keyup " +
           name + "\n";
}
inline std::string ScriptClick(int call) {
    return std::to_string(call) + " down left\n" + std::to_string(call + 3) + " up left\n";
}
inline std::string ScriptScreenshot(int call) {
    return ScriptKey(call, "F12");
}
inline std::string ScriptShoot(int call, const char* name) {
    return std::to_string(call) + " aim " + name + "\n" + ScriptClick(call);
}

// The trace lines that start with prefix, in order.
inline std::vector<std::string> LinesStarting(const std::vector<std::string>& lines,
                                              const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

}  // namespace e2e
