// The fake lobby server (test code): takes the login and the two messages after it, keeps the
// user list (LM_PLAYER_ADD, ADD_BUSY, REMOVE and the join and leave notices), sends public chat
// to every user and a private line only to the user it names, answers a game-list request
// with one LM_PROBE_HOST per listed game and LM_GAME_LIST_END, and probes a game a user asks to
// list as a server would: a key -1 enumeration of 127.0.0.1 on the default game ports; the
// game that answers is listed under the URL of that answer.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/fakes/fake_server.h"

namespace fakes {

enum class LobbyScenario {
    Ordinary,
    NeverProbe,     // LM_LIST_GAME is taken and never probed
    Firewall,       // LM_LIST_GAME gets LM_FIREWALL at once
    SilentUrl,      // the game list also names a game that never answers
    MalformedUrls,  // the game list also names URLs that are not URLs, too long, ...
    ManyUrls,       // the game list names far more games than a client probes
    Chatty,         // scripted users, notices and lines at each login
};

// The scenario of a name: "", "ordinary", "never-probe", "firewall", "silent-url",
// "malformed-urls", "many-urls", "chatty"; false for another.
bool LobbyScenarioFromName(const std::string& name, LobbyScenario& out);

// The malformed URLs of the MalformedUrls scenario, in the order sent.
std::vector<std::string> MalformedProbeUrls(uint16_t silentPort);
// How many games the ManyUrls scenario names.
constexpr int kManyProbeUrls = 100;
// The notice every logged-in user gets once a game is listed: the host's name, a blank, this.
constexpr const char* kFakeHostsAGame = "hosts a game";
// The probe of a game to be listed waits this long for its answer.
constexpr int kFakeProbeWaitMs = 3000;

class FakeLobbyServer : public FakeHost {
public:
    explicit FakeLobbyServer(LobbyScenario scenario = LobbyScenario::Ordinary);
    ~FakeLobbyServer() override;

    // The host and its probe client; 0 or -1.
    int Start(uint16_t port, int maxPlayers = 16) override;
    int StopStep() override;
    void Step() override;

    // Scripted users: shown to every logged-in user now and to every later login.
    void AddUser(int32_t id, const std::string& name, bool busy);
    void RemoveUser(int32_t id);
    // A line to every logged-in user, or only to the one with the id.
    void Chat(const std::string& text, int32_t to = 0);
    // LM_NOTICE, LM_NOTICE_JOINED or LM_NOTICE_LEFT to every logged-in user.
    void Notice(uint8_t type, const std::string& text);
    // A game the next game-list requests name; owner 0 for none of the users.
    void ListGame(const std::string& url, int32_t owner = 0);
    std::vector<std::string> Games() const;
    // The user ids logged in and their names as the fake shows them.
    std::map<int32_t, std::string> Users() const;
    // Probes of LM_LIST_GAME started and those that found the game.
    int ProbesStarted() const { return probesStarted_; }
    int ProbesAnswered() const { return probesAnswered_; }
    LobbyScenario Scenario() const { return scenario_; }

protected:
    void OnMessage(sys::NetPlayerId from, const FakeReceived& r) override;
    void OnLeft(sys::NetPlayerId client) override;

private:
    struct User {
        std::string name;
        bool busy = false;
        bool loggedIn = false;  // after LM_AFTER_LOGIN_2
        bool scripted = false;
        // Its place among the logins: a new user sees the others in that order.
        uint64_t loginOrder = 0;
    };
    struct Probe {
        int32_t lister = 0;
        std::atomic<NetHostEntry*> hosts{nullptr};
        std::atomic<sys::NetHandle> handle{0};
        uint32_t startMs = 0;
        bool started = false;
    };
    struct Game {
        std::string url;
        int32_t owner = 0;
    };

    void SendToLoggedIn(const LobbyMessage& m, int32_t except = 0);
    void Welcome(int32_t id);
    void AnswerGameList(int32_t to);
    void StartProbes();
    void FinishProbes();
    void ScriptedLogin(int32_t id);

    LobbyScenario scenario_;
    std::unique_ptr<NetSession> probe_;
    int probeStop_ = 0;
    mutable std::mutex lobbyMu_;
    std::map<int32_t, User> users_;
    uint64_t logins_ = 0;
    std::vector<Game> games_;
    std::vector<std::unique_ptr<Probe>> probes_;
    std::atomic<int> probesStarted_{0};
    std::atomic<int> probesAnswered_{0};
};

// qf_fake_server --kind lobby: runs the fake until options.timeoutMs; the process's exit code.
int RunFakeLobbyServer(const FakeServerOptions& options);

}  // namespace fakes
