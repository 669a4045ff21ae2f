/*
 * Hosts a scripted server on the session layer and parses the options it is started with. Start
 * creates the session, hooks up Callback and opens the host; events then arrive in Callback, which
 * lets HandlePing take the pings, stores a received message and passes it to the virtual handlers,
 * where a derived fake answers through Send. The stored messages are shared between the network
 * thread and the reading test, so mu_ guards them, while the session's listLock guards walks over
 * its players. Stopping takes repeated StopStep calls until one returns 1.
 */
#include "net/fakes/fake_server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "net/session_handler.h"
#include "sys/net.h"

namespace fakes {

namespace {

constexpr int kStopStepMs = 10;

// The whole text has to be a number within lo to hi, so "80x" fails because end stops at the x.
// The empty text needs its own check, since strtol would yield 0 with end at the terminator. On
// failure out keeps its old value.
bool ParseInt(const std::string& text, long lo, long hi, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (*end || n < lo || n > hi) return false;
    out = n;
    return true;
}

}  // namespace

int FakeServerOptions::Number(const std::string& name, int fallback) const {
    const auto it = values.find(name);
    long n = 0;
    if (it == values.end() || !ParseInt(it->second, INT32_MIN, INT32_MAX, n)) return fallback;
    return static_cast<int>(n);
}

std::string FakeServerOptions::Text(const std::string& name, const std::string& fallback) const {
    const auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

// Arguments are read in pairs, and the value is taken as it stands, even if it begins with dashes.
// A name given twice keeps its last value. As out is reset first and filled on the way, a false
// return can leave it partly filled.
bool ParseFakeServerOptions(int argc, const char* const* argv, FakeServerOptions& out,
                            std::string& error) {
    out = FakeServerOptions{};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Refuses a word without the dashes, a bare "--" with no name after it (size 2), and a
        // last name that has no value, which keeps argv[++i] below within argc.
        if (a.rfind("--", 0) != 0 || a.size() < 3 || i + 1 >= argc) {
            error = "expected --name value at " + a;
            return false;
        }
        const std::string name = a.substr(2);
        const std::string value = argv[++i];
        long n = 0;
        if (name == "kind") {
            out.kind = value;
        } else if (name == "port") {
            if (!ParseInt(value, 1, 65535, n)) {
                error = "bad port " + value;
                return false;
            }
            out.port = static_cast<uint16_t>(n);
        } else if (name == "scenario") {
            out.scenario = value;
        } else if (name == "timeout-ms") {
            if (!ParseInt(value, 1, 3600000, n)) {
                error = "bad time-out " + value;
                return false;
            }
            out.timeoutMs = static_cast<int>(n);
        } else {
            out.values[name] = value;
        }
    }
    if (out.kind != "lobby" && out.kind != "hiscore") {
        error = "--kind lobby|hiscore";
        return false;
    }
    // Port 0 can only mean that no --port was given, since the range check above starts at 1.
    if (out.port == 0) {
        error = "--port N";
        return false;
    }
    return true;
}

FakeHost::FakeHost(std::u16string name)
    : name_(std::move(name)), session_(std::make_unique<NetSession>()) {}

// The thread has to end before the session is shut down under it. In a destructor the virtual
// StopStep resolves to FakeHost's own version, so a derived fake's extra shutdown work does not
// run from here. The loop is bounded so that a session that never finishes cannot hang the test.
FakeHost::~FakeHost() {
    StopThread();
    // A test that forgot to stop it still leaves no endpoint behind on a real network.
    if (started_)
        for (int i = 0; i < 100000 && StopStep() == 0; ++i) {
        }
}

int FakeHost::Start(uint16_t port, int maxPlayers) {
    NetSession& s = *session_;
    if (DP_Create(s, true, kNetServerSessionKey, maxPlayers, name_.c_str(), 0, port) != 0)
        return -1;
    // Callback finds its FakeHost through s.user, so this is set before the handler is registered;
    // with a null user it ignores the event.
    s.user = this;
    DP_SetHandler(s, Callback);
    // Set before the connect, so that a host that was created but could not open is still shut
    // down by StopStep or the destructor.
    started_ = true;
    stopStep_ = 0;
    if (DP_Conect(s, name_.c_str(), u"") != 0) return -1;
    DP_SetClosed(s, false);
    Log("fake listening " + std::to_string(Port()));
    return 0;
}

uint16_t FakeHost::Port() const {
    return session_->server ? sys::NetHostPort(session_->server) : 0;
}

int FakeHost::StopStep() {
    if (!started_) return 1;
    if (DP_Shutdown(*session_, stopStep_, kNetShutdownLimitMs) == 0) return 0;
    started_ = false;
    stopStep_ = 0;
    return 1;
}

void FakeHost::RunOnThread(int frameMs) {
    // Assigning to a std::thread that is still joinable would terminate the process, so an earlier
    // thread is joined first. StopThread leaves stopThread_ true, hence the reset after it.
    StopThread();
    stopThread_ = false;
    thread_ = std::thread([this, frameMs] {
        while (!stopThread_) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
        }
    });
}

void FakeHost::StopThread() {
    stopThread_ = true;
    if (thread_.joinable()) thread_.join();
}

void FakeHost::RunFor(int timeoutMs, int frameMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
    }
    Log("fake timed out");
    while (StopStep() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(kStopStepMs));
    Log("fake stopped");
}

std::vector<FakeReceived> FakeHost::Received() const {
    std::lock_guard<std::mutex> g(mu_);
    return received_;
}

int FakeHost::Count(uint8_t type) const {
    std::lock_guard<std::mutex> g(mu_);
    int n = 0;
    // The condition adds 1 or 0; a message that did not decode counts for no type.
    for (const FakeReceived& r : received_) n += r.decoded && r.message.type == type;
    return n;
}

std::vector<std::string> FakeHost::Texts(uint8_t type) const {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<std::string> out;
    for (const FakeReceived& r : received_)
        if (r.decoded && r.message.type == type) out.emplace_back(r.message.text.data());
    return out;
}

void FakeHost::ClearReceived() {
    std::lock_guard<std::mutex> g(mu_);
    received_.clear();
}

NetPlayer* FakeHost::Find(sys::NetPlayerId id) const {
    NetSession& s = *session_;
    std::lock_guard<std::mutex> g(s.listLock);
    for (NetPlayer* p = s.players.load(std::memory_order_acquire); p;
         p = p->next.load(std::memory_order_acquire))
        if (p->active.load() && p->dpnid == id) return p;
    return nullptr;
}

int FakeHost::Send(sys::NetPlayerId to, const LobbyMessage& m) {
    uint8_t bytes[kLobbyMessageBytes];
    // Only the n encoded bytes go out, not the whole buffer.
    const size_t n = EncodeLobbyMessage(m, bytes, sizeof bytes);
    return SendBytes(to, std::vector<uint8_t>(bytes, bytes + n));
}

int FakeHost::SendBytes(sys::NetPlayerId to, const std::vector<uint8_t>& bytes) {
    NetPlayer* p = nullptr;
    // A null player means every client to DP_Send, so an id that is not found has to return here;
    // otherwise a line for one departed client would go to all.
    if (to != 0) {
        p = Find(to);
        if (!p) return -1;
    }
    return DP_Send(*session_, static_cast<int>(bytes.size()), bytes.data(), p, nullptr,
                   kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs);
}

int FakeHost::Remove(sys::NetPlayerId client, int reason) {
    NetPlayer* p = Find(client);
    return p ? DestroyClient(*session_, p, reason) : -1;
}

std::vector<sys::NetPlayerId> FakeHost::Clients() const {
    NetSession& s = *session_;
    std::vector<sys::NetPlayerId> ids;
    std::lock_guard<std::mutex> g(s.listLock);
    // The list runs from the newest player to the oldest, and inserting at the front turns it
    // round: 7, 5, 3 becomes 3, 5, 7. Players marked as left are skipped even while still active.
    for (NetPlayer* p = s.players.load(std::memory_order_acquire); p;
         p = p->next.load(std::memory_order_acquire))
        if (p->active.load() && !p->left.load()) ids.insert(ids.begin(), p->dpnid);
    return ids;
}

void FakeHost::Log(const std::string& line) const {
    if (!log_) return;
    std::printf("%s\n", line.c_str());
    // Flushed at once so that a process reading the output through a pipe sees the line when it
    // happens.
    std::fflush(stdout);
}

int FakeHost::Callback(int event, int size, const void* data, NetPlayer* player, NetSession* s) {
    auto* self = s ? static_cast<FakeHost*>(s->user) : nullptr;
    if (!self) return 0;
    if (HandlePing(event, size, data, player, s)) return 0;
    const sys::NetPlayerId id = player ? player->dpnid : 0;
    if (event == NetEventPlayerJoined && player) {
        self->Log("fake joined " + std::to_string(id));
        self->OnJoined(id);
        return 0;
    }
    if (event == NetEventPlayerLeft && player) {
        self->Log("fake left " + std::to_string(id));
        self->OnLeft(id);
        return 0;
    }
    if (event != NetEventReceive || !data || size < 0) return 0;
    FakeReceived r;
    r.from = id;
    const auto* b = static_cast<const uint8_t*>(data);
    r.bytes.assign(b, b + size);
    r.decoded = DecodeLobbyMessage(data, size, &r.message);
    r.atMs = NetNowMs();
    {
        // The lock covers only the append. OnMessage runs after its release, so a derived handler
        // may call Count, Texts or Received, which take the same non-recursive mutex, and it finds
        // the current message already stored.
        std::lock_guard<std::mutex> g(self->mu_);
        self->received_.push_back(r);
    }
    self->Log("fake received " + std::to_string(r.decoded ? r.message.type : -1) + " size " +
              std::to_string(size));
    self->OnMessage(id, r);
    return 0;
}

int RunFakeUntilTimeout(FakeHost& fake, const FakeServerOptions& options, int frameMs) {
    fake.SetLog(true);
    if (fake.Start(options.port) != 0) {
        std::fprintf(stderr, "cannot host on port %u\n", options.port);
        return 3;
    }
    fake.RunFor(options.timeoutMs, frameMs);
    return 0;
}

}  // namespace fakes
