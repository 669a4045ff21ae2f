/*
 * Runs a small lobby: it tracks users and listed games, passes chat and arrivals between clients,
 * and lists a game only after that game has answered a query of its own. OnMessage takes the
 * clients' requests; a request to list a game is only queued there, and Step starts the query over
 * a second session, probe_, and settles it later. lobbyMu_ guards users, games and queued queries,
 * and messages are sent after it is released. A client becomes visible in two steps, the login and
 * then the message that calls Welcome. Stopping takes down the query session before the host.
 */
#include "net/fakes/fake_lobby_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "net/session_handler.h"
#include "sys/net.h"

namespace fakes {

namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr int kFrameMs = 10;
constexpr int32_t kRoboId = 1;
constexpr int32_t kBusyId = 2;

// A null player is converted from an empty text instead of being read.
std::string NameOf(const NetPlayer* p) {
    char name[kNetTextSlots];
    NetTextFromUtf16(p ? p->name.data() : u"", name, sizeof name);
    return name;
}

std::string SilentUrl(uint16_t port) {
    // The fake's own port: a host of key 1 never answers a game's query.
    return "qf2:/hostname=127.0.0.1;port=" + std::to_string(port);
}

}  // namespace

// On an unknown name out is left as it was, so callers must look at the result first.
bool LobbyScenarioFromName(const std::string& name, LobbyScenario& out) {
    static const std::pair<const char*, LobbyScenario> kNames[] = {
        {"", LobbyScenario::Ordinary},
        {"ordinary", LobbyScenario::Ordinary},
        {"never-probe", LobbyScenario::NeverProbe},
        {"firewall", LobbyScenario::Firewall},
        {"silent-url", LobbyScenario::SilentUrl},
        {"malformed-urls", LobbyScenario::MalformedUrls},
        {"many-urls", LobbyScenario::ManyUrls},
        {"chatty", LobbyScenario::Chatty},
    };
    for (const auto& [n, s] : kNames)
        if (name == n) {
            out = s;
            return true;
        }
    return false;
}

// Each URL breaks the expected form in its own way: a missing scheme, an empty host, port 0, a
// port above 65535, letters in the port, a colon in place of the port key, blanks in the host, or
// far too much text. Most of them carry the given port, so a client that accepts one asks there.
std::vector<std::string> MalformedProbeUrls(uint16_t silentPort) {
    const std::string port = std::to_string(silentPort);
    return {
        "",
        "hostname=127.0.0.1;port=" + port,
        "qf2:/hostname=;port=" + port,
        "qf2:/hostname=127.0.0.1;port=0",
        "qf2:/hostname=127.0.0.1;port=99999",
        "qf2:/hostname=127.0.0.1;port=12a",
        "qf2:/hostname=127.0.0.1:" + port,
        "qf2:/hostname=127 0 0 1;port=" + port,
        "qf2:/hostname=127.0.0.1;port=" + port + std::string(250, ' '),
        "qf2:/hostname=" + std::string(250, '1') + ";port=" + port,
    };
}

FakeLobbyServer::FakeLobbyServer(LobbyScenario scenario)
    : FakeHost(u"FakeLobby"), scenario_(scenario), probe_(std::make_unique<NetSession>()) {}

// The thread is stopped first, so that no Step runs while the sessions go down. This has to happen
// here, because the base destructor runs after probe_ and the maps are gone. The loop is bounded,
// so a shutdown that does not finish cannot hang the destructor for good.
FakeLobbyServer::~FakeLobbyServer() {
    StopThread();
    for (int i = 0; i < 100000 && StopStep() == 0; ++i) {
    }
}

// Gives 0 only when both sessions are up; the host comes first, and its failure leaves the query
// session uncreated.
int FakeLobbyServer::Start(uint16_t port, int maxPlayers) {
    if (FakeHost::Start(port, maxPlayers) != 0) return -1;
    // The probe asks as a server does, with key -1, which a listed game answers.
    if (DP_Create(*probe_, false, kNetProbeKey, 1, u"FakeProbe", 0, 0) != 0) return -1;
    probeStop_ = 0;
    return 0;
}

// Does one step and returns 0 while more is left, so callers repeat it until it gives something
// else. probeStop_ carries the query session's progress from one call to the next.
int FakeLobbyServer::StopStep() {
    if (probe_->initialised) {
        {
            // Running queries are told to stop before the session that carries them is shut down.
            std::lock_guard<std::mutex> g(lobbyMu_);
            for (auto& p : probes_) DP_StopAsync(*probe_, p->handle, 0);
        }
        if (DP_Shutdown(*probe_, probeStop_, kNetShutdownLimitMs) == 0) return 0;
        probeStop_ = 0;
        std::lock_guard<std::mutex> g(lobbyMu_);
        probes_.clear();  // their lists went with the session
    }
    return FakeHost::StopStep();
}

// The ids are copied under the lock and the sends follow after it. Scripted users have no
// connection and are skipped. A client that leaves in between only makes its own Send fail.
void FakeLobbyServer::SendToLoggedIn(const LobbyMessage& m, int32_t except) {
    std::vector<int32_t> to;
    {
        std::lock_guard<std::mutex> g(lobbyMu_);
        for (const auto& [id, u] : users_)
            if (u.loggedIn && !u.scripted && id != except) to.push_back(id);
    }
    for (int32_t id : to) Send(static_cast<sys::NetPlayerId>(id), m);
}

// Adds a user that exists only in the table. Clients already in the lobby hear of it now, later
// ones get it in Welcome's list; an id already present takes the new name and state.
void FakeLobbyServer::AddUser(int32_t id, const std::string& name, bool busy) {
    {
        std::lock_guard<std::mutex> g(lobbyMu_);
        User& u = users_[id];
        u.name = name;
        u.busy = busy;
        u.scripted = true;
    }
    SendToLoggedIn(MakeLobbyMessage(busy ? LM_PLAYER_ADD_BUSY : LM_PLAYER_ADD, name.c_str(), id));
}

// The removal is announced even if no user had that id.
void FakeLobbyServer::RemoveUser(int32_t id) {
    {
        std::lock_guard<std::mutex> g(lobbyMu_);
        users_.erase(id);
    }
    SendToLoggedIn(MakeLobbyMessage(LM_PLAYER_REMOVE, "", id));
}

// A direct message goes straight to the id, without a check that its client has logged in.
void FakeLobbyServer::Chat(const std::string& text, int32_t to) {
    const LobbyMessage m = MakeLobbyMessage(LM_CHAT, text.c_str(), to);
    if (to == 0)
        SendToLoggedIn(m);
    else
        Send(static_cast<sys::NetPlayerId>(to), m);
}

void FakeLobbyServer::Notice(uint8_t type, const std::string& text) {
    SendToLoggedIn(MakeLobbyMessage(type, text.c_str()));
}

// Enters the URL without a query and without looking for a duplicate. The owner matters later: the
// entry goes when that client unlists its game or leaves.
void FakeLobbyServer::ListGame(const std::string& url, int32_t owner) {
    std::lock_guard<std::mutex> g(lobbyMu_);
    games_.push_back(Game{url, owner});
}

std::vector<std::string> FakeLobbyServer::Games() const {
    std::lock_guard<std::mutex> g(lobbyMu_);
    std::vector<std::string> out;
    for (const Game& game : games_) out.push_back(game.url);
    return out;
}

std::map<int32_t, std::string> FakeLobbyServer::Users() const {
    std::lock_guard<std::mutex> g(lobbyMu_);
    std::map<int32_t, std::string> out;
    // A client between its two login messages is left out.
    for (const auto& [id, u] : users_)
        if (u.loggedIn || u.scripted) out[id] = u.name;
    return out;
}

// The new user sees everyone (itself too); everyone else sees the new user arrive.
void FakeLobbyServer::Welcome(int32_t id) {
    // Must come before the list is built, so that the scripted users are in it, and before the
    // lock, which ScriptedLogin takes itself.
    if (scenario_ == LobbyScenario::Chatty) ScriptedLogin(id);
    std::vector<std::pair<int32_t, User>> everyone;
    std::string name;
    {
        std::lock_guard<std::mutex> g(lobbyMu_);
        const auto it = users_.find(id);
        // Without an earlier LM_LOGIN there is no entry, and nobody is announced.
        if (it == users_.end()) return;
        // Set before the copy is made, which is how the new user gets into its own list.
        it->second.loggedIn = true;
        it->second.loginOrder = ++logins_;
        name = it->second.name;
        for (const auto& u : users_)
            if (u.second.loggedIn || u.second.scripted) everyone.push_back(u);
    }
    // By login, not by id: the transport's ids come in no order of their own.
    std::stable_sort(everyone.begin(), everyone.end(), [](const auto& a, const auto& b) {
        // The sort is stable, so users with equal order, such as scripted ones, which are given
        // none here, stay in the map's order by id.
        return a.second.loginOrder < b.second.loginOrder;
    });
    Log("fake lobby login " + name);
    for (const auto& [uid, u] : everyone)
        Send(static_cast<sys::NetPlayerId>(id),
             MakeLobbyMessage(u.busy ? LM_PLAYER_ADD_BUSY : LM_PLAYER_ADD, u.name.c_str(), uid));
    // The newcomer is left out here because the list above already held its own entry.
    SendToLoggedIn(MakeLobbyMessage(LM_PLAYER_ADD, name.c_str(), id), id);
    SendToLoggedIn(MakeLobbyMessage(LM_NOTICE_JOINED, name.c_str()), id);
}

void FakeLobbyServer::ScriptedLogin(int32_t id) {
    {
        std::lock_guard<std::mutex> g(lobbyMu_);
        for (auto [uid, name, busy] :
             {std::tuple{kRoboId, "Robo", false}, std::tuple{kBusyId, "Busy", true}}) {
            // Later logins write the same two entries again, so the scripted users are not
            // doubled.
            User& u = users_[uid];
            u.name = name;
            u.busy = busy;
            u.scripted = true;
        }
    }
    const auto to = static_cast<sys::NetPlayerId>(id);
    Send(to, MakeLobbyMessage(LM_NOTICE, "Welcome to the test lobby"));
    Send(to, MakeLobbyMessage(LM_CHAT, "Robo> hello, this lobby is a test"));
    // Carries the client's id as its parameter, as a chat message meant for one client does; the
    // line before it has none.
    Send(to, MakeLobbyMessage(LM_CHAT, "Robo) a private hello", id));
}

void FakeLobbyServer::AnswerGameList(int32_t to) {
    // Games returns a copy, so the URLs a scenario adds go into this answer alone and never into
    // the list itself.
    std::vector<std::string> urls = Games();
    const uint16_t silent = Port();
    switch (scenario_) {
        case LobbyScenario::SilentUrl:
            urls.push_back(SilentUrl(silent));
            break;
        case LobbyScenario::MalformedUrls:
            for (const std::string& u : MalformedProbeUrls(silent)) urls.push_back(u);
            break;
        case LobbyScenario::ManyUrls:
            for (int i = 0; i < kManyProbeUrls; ++i) urls.push_back(SilentUrl(silent));
            break;
        default:
            break;
    }
    const auto id = static_cast<sys::NetPlayerId>(to);
    // A URL longer than a message's text goes out cut, as any server's would.
    for (const std::string& url : urls) Send(id, MakeLobbyMessage(LM_PROBE_HOST, url.c_str()));
    // Sent last, and for an empty list too, so the client can tell that the answer is complete.
    Send(id, MakeLobbyMessage(LM_GAME_LIST_END, ""));
    Log("fake lobby game list " + std::to_string(urls.size()));
}

void FakeLobbyServer::OnMessage(sys::NetPlayerId from, const FakeReceived& r) {
    if (!r.decoded) return;
    const auto id = static_cast<int32_t>(from);
    const LobbyMessage& m = r.message;
    switch (m.type) {
        case LM_LOGIN: {
            // The name comes from the client's player in the session, not from the message's text.
            const std::string name = NameOf(Find(from));
            std::lock_guard<std::mutex> g(lobbyMu_);
            User& u = users_[id];
            u.name = name;
            // The user stays hidden until LM_AFTER_LOGIN_2 arrives; a repeated LM_LOGIN hides it
            // again.
            u.loggedIn = false;
            return;
        }
        case LM_AFTER_LOGIN_2:
            Welcome(id);
            return;
        case LM_CHAT:
            Log(std::string("fake lobby chat ") + m.text.data());
            // Parameter 0 is chat for the whole lobby and comes back to the sender as well. Any
            // other value is the receiver's id, and then the sender gets no copy.
            if (m.param == 0)
                SendToLoggedIn(m);
            else
                Send(static_cast<sys::NetPlayerId>(static_cast<uint32_t>(m.param)), m);
            return;
        case LM_GAME_LIST_REQUEST:
            AnswerGameList(id);
            return;
        case LM_LIST_GAME: {
            if (scenario_ == LobbyScenario::NeverProbe) return;
            if (scenario_ == LobbyScenario::Firewall) {
                Send(from, MakeLobbyMessage(LM_FIREWALL, ""));
                return;
            }
            auto p = std::make_unique<Probe>();
            // Only the asking client is noted. The message's text is not used: the URL comes from
            // the address that answers the query.
            p->lister = id;
            std::lock_guard<std::mutex> g(lobbyMu_);
            probes_.push_back(std::move(p));
            return;
        }
        case LM_JOINED_GAME: {
            std::string name;
            {
                std::lock_guard<std::mutex> g(lobbyMu_);
                const auto it = users_.find(id);
                if (it == users_.end()) return;
                it->second.busy = true;
                name = it->second.name;
            }
            // The same id is announced again as busy, and the player itself is among those told.
            SendToLoggedIn(MakeLobbyMessage(LM_PLAYER_ADD_BUSY, name.c_str(), id));
            return;
        }
        case LM_UNLIST_GAME: {
            std::lock_guard<std::mutex> g(lobbyMu_);
            games_.erase(std::remove_if(games_.begin(), games_.end(),
                                        [&](const Game& game) { return game.owner == id; }),
                         games_.end());
            Log("fake lobby unlisted");
            return;
        }
        default:
            return;
    }
}

void FakeLobbyServer::OnLeft(sys::NetPlayerId client) {
    const auto id = static_cast<int32_t>(client);
    std::string name;
    {
        std::lock_guard<std::mutex> g(lobbyMu_);
        const auto it = users_.find(id);
        if (it == users_.end()) return;
        // Read before the erase, which ends the iterator. A client that left between its two login
        // messages was never shown to the others, so its leaving is not announced either.
        const bool announced = it->second.loggedIn;
        name = it->second.name;
        users_.erase(it);
        // A departed client's games go with it, so later lists do not offer them.
        games_.erase(std::remove_if(games_.begin(), games_.end(),
                                    [&](const Game& game) { return game.owner == id; }),
                     games_.end());
        if (!announced) return;
    }
    SendToLoggedIn(MakeLobbyMessage(LM_PLAYER_REMOVE, "", id));
    SendToLoggedIn(MakeLobbyMessage(LM_NOTICE_LEFT, name.c_str()));
}

void FakeLobbyServer::StartProbes() {
    std::lock_guard<std::mutex> g(lobbyMu_);
    for (auto& p : probes_) {
        if (p->started) continue;
        // Set even if the query cannot be started, so it is not tried again on each step; such an
        // entry runs into the time limit and ends as unanswered.
        p->started = true;
        p->startMs = NetNowMs();
        // Only loopback: on it the sender's address is 127.0.0.1, on the default game ports.
        if (DP_EnumHosts(*probe_, kLoopback, false, 1, p->hosts, p->handle, kFakeProbeWaitMs) == 0)
            probesStarted_ += 1;
    }
}

// Works in two halves: under the lock it settles queries and notes their outcomes, and after
// releasing it sends the messages, since SendToLoggedIn takes the same lock.
void FakeLobbyServer::FinishProbes() {
    std::vector<std::pair<int32_t, bool>> outcomes;
    {
        std::lock_guard<std::mutex> g(lobbyMu_);
        const uint32_t now = NetNowMs();
        for (auto it = probes_.begin(); it != probes_.end();) {
            Probe& p = **it;
            std::vector<std::string> found;
            {
                // Taken inside lobbyMu_, so code that needs both must keep this order or risk a
                // deadlock. It is held just for the walk.
                std::lock_guard<std::mutex> lg(probe_->listLock);
                // The acquire loads make a host entry linked in by another thread visible with its
                // contents.
                for (NetHostEntry* e = p.hosts.load(std::memory_order_acquire); e;
                     e = e->next.load(std::memory_order_acquire)) {
                    std::string url;
                    if (e->valid.load() && sys::NetAddressToUrl(e->hostAddress, url))
                        found.push_back(url);
                }
            }
            // Unsigned subtraction survives a wrap of the clock: a start at 0xFFFFFFF0 and a now
            // of 0x10 give 32 ms.
            const bool late = now - p.startMs > static_cast<uint32_t>(kFakeProbeWaitMs);
            // A query is settled by its first answer or by the time limit, whichever comes first;
            // until then it waits for the next step.
            if (found.empty() && !late) {
                ++it;
                continue;
            }
            // The query is stopped before its list is freed, so that it does not go on adding to
            // it.
            DP_StopAsync(*probe_, p.handle, 0);
            FreeHostList(*probe_, p.hosts);
            for (const std::string& url : found) {
                // A URL already listed keeps its first owner, but the new lister's query still
                // counts as answered.
                const bool known = std::any_of(games_.begin(), games_.end(),
                                               [&](const Game& game) { return game.url == url; });
                if (!known) games_.push_back(Game{url, p.lister});
                Log("fake lobby listed " + url);
            }
            outcomes.emplace_back(p.lister, !found.empty());
            // This destroys the Probe behind p, so nothing may use p afterwards.
            it = probes_.erase(it);
        }
    }
    for (const auto& [lister, answered] : outcomes) {
        // A lister whose game did not answer in time gets the same message that the firewall
        // scenario sends at once.
        if (!answered) {
            Send(static_cast<sys::NetPlayerId>(lister), MakeLobbyMessage(LM_FIREWALL, ""));
            continue;
        }
        probesAnswered_ += 1;
        std::string name;
        {
            std::lock_guard<std::mutex> g(lobbyMu_);
            const auto it = users_.find(lister);
            // The lister may have left while its query ran; the notice then goes out with an empty
            // name.
            if (it != users_.end()) name = it->second.name;
        }
        // The others in the lobby hear of the new game (the e2e test's client waits for it).
        SendToLoggedIn(MakeLobbyMessage(LM_NOTICE, (name + " " + kFakeHostsAGame).c_str()));
    }
}

void FakeLobbyServer::Step() {
    // Before Start and after the query session has been stopped there is nothing to query with.
    if (!probe_->initialised) return;
    // Starting comes first, so a newly queued request has its start time before FinishProbes
    // measures its age.
    StartProbes();
    FinishProbes();
}

// The result is the process's exit code: 1 for an unknown scenario, found before any port is used,
// 3 if hosting fails, and 0 after the full run.
int RunFakeLobbyServer(const FakeServerOptions& options) {
    LobbyScenario scenario;
    if (!LobbyScenarioFromName(options.scenario, scenario)) {
        std::fprintf(stderr, "unknown lobby scenario %s\n", options.scenario.c_str());
        return 1;
    }
    FakeLobbyServer fake(scenario);
    fake.SetLog(true);
    if (fake.Start(options.port) != 0) {
        std::fprintf(stderr, "cannot host on port %u\n", options.port);
        return 3;
    }
    fake.RunFor(options.timeoutMs, kFrameMs);
    return 0;
}

}  // namespace fakes
