// Test-only stand-ins for the servers the game talks to over the internet (the lobby server and
// the high-score server), which are outside the game. Each is a key-1 host on the game's own
// session layer that records every message it received and answers as a scenario says.
//
// In-process (test_net): on the null sys/net back end the network moves only when the test
// pumps it, and the handlers run on the pumping thread; the test calls Step() once per frame
// for whatever the scenario does by time. On the real back end a fake may run on a thread of
// its own (RunOnThread): its handler runs on the session's network thread, Step() on that
// thread. The qf_fake_server executable runs one in the foreground (RunFor).
//
// A fake only ever names, probes or binds 127.0.0.1.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/lobby_message.h"
#include "net/session.h"

namespace fakes {

// What qf_fake_server takes on its command line, and what an in-process test gives a fake.
struct FakeServerOptions {
    std::string kind;      // "lobby" or "hiscore"
    uint16_t port = 0;     // 0: the first free port of the session layer's default range
    std::string scenario;  // the kind's scenario name; empty: the ordinary one
    int timeoutMs = 60000;
    // Every further "--name value" of the command line, by name without the dashes.
    std::map<std::string, std::string> values;

    // The named value as an int, or fallback when missing or not a number.
    int Number(const std::string& name, int fallback) const;
    std::string Text(const std::string& name, const std::string& fallback = "") const;
};

// "--kind K --port N --scenario S --timeout-ms N [--name value]..." into out; false (with the
// reason in error) for anything else.
bool ParseFakeServerOptions(int argc, const char* const* argv, FakeServerOptions& out,
                            std::string& error);

// One message as the fake received it.
struct FakeReceived {
    sys::NetPlayerId from = 0;
    std::vector<uint8_t> bytes;
    bool decoded = false;  // a LobbyMessage (8 to 268 bytes)
    LobbyMessage message;
    uint32_t atMs = 0;  // NetNowMs() when it arrived
};

// The host itself: accepts clients of key 1, answers pings, records what arrives and hands
// each message to OnMessage. Derived fakes answer there and script the rest in Step.
class FakeHost {
public:
    explicit FakeHost(std::u16string name);
    virtual ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Creates and opens the host (key 1, up to maxPlayers clients); 0, or -1 when the session
    // could not be created or the port was taken.
    virtual int Start(uint16_t port, int maxPlayers = 16);
    // The port it is bound to (0 before Start).
    uint16_t Port() const;
    // One shutdown step: 0 to continue, 1 done. Main (or the fake's own) thread; it shares the
    // session layer's throttle counter, so not while the game's step machines run on another.
    virtual int StopStep();
    bool Running() const { return started_; }

    // One frame of the scenario's own work (probes by time, scripted sends).
    virtual void Step() {}

    // The fake on a thread of its own, a Step() every frameMs, until StopThread (real back end).
    void RunOnThread(int frameMs);
    void StopThread();
    // In the foreground: Step() every frameMs until timeoutMs have passed; then shut down.
    void RunFor(int timeoutMs, int frameMs);

    std::vector<FakeReceived> Received() const;
    // How many messages of the type arrived (any sender).
    int Count(uint8_t type) const;
    // The texts of every message of the type, in arrival order.
    std::vector<std::string> Texts(uint8_t type) const;
    void ClearReceived();

    // Sends to one client (by id) or, with 0, to every client; 0 or the session's failure.
    int Send(sys::NetPlayerId to, const LobbyMessage& m);
    int SendBytes(sys::NetPlayerId to, const std::vector<uint8_t>& bytes);
    // Removes a client with the reason as the end reason it sees.
    int Remove(sys::NetPlayerId client, int reason);
    // The ids of the clients connected now, oldest first.
    std::vector<sys::NetPlayerId> Clients() const;
    NetSession& Session() { return *session_; }

    // Every line the fake reports (qf_fake_server prints them); off by default.
    void SetLog(bool on) { log_ = on; }

protected:
    // Network thread, under the session layer's lock: one message from a client.
    virtual void OnMessage(sys::NetPlayerId from, const FakeReceived& r) {
        (void)from;
        (void)r;
    }
    virtual void OnJoined(sys::NetPlayerId client) { (void)client; }
    virtual void OnLeft(sys::NetPlayerId client) { (void)client; }
    void Log(const std::string& line) const;
    NetPlayer* Find(sys::NetPlayerId id) const;

private:
    static int Callback(int event, int size, const void* data, NetPlayer* player,
                        NetSession* session);

    std::u16string name_;
    std::unique_ptr<NetSession> session_;
    bool started_ = false;
    int stopStep_ = 0;
    mutable std::mutex mu_;
    std::vector<FakeReceived> received_;
    std::thread thread_;
    std::atomic<bool> stopThread_{false};
    bool log_ = false;
};

}  // namespace fakes
