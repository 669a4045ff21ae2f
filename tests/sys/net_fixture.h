// Endpoints on either back end with a recording handler, and waits that end by a deadline:
// simulated time on the null network, real time (condition variable) on loopback.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/free_ports.h"
#include "sys/net.h"
#include "sys/net_manual.h"
#include "sys/timer_manual.h"

namespace nettest {

// Drives endpoints on either back end and keeps what their handlers were told. Harness selects the
// back end and configuration, then opens endpoints whose handler is Recorder::Handle with the
// recorder as context. Handle copies the call into an Event and appends it under the recorder's
// mutex, and tests read the list back through the recorder's query methods. Harness::Wait makes
// progress meanwhile, pumping and stepping the simulated clock or polling in real time. SetUp has
// to run before Open, and a recorder must outlive its endpoint.
struct Event {
    sys::NetMsgId id = sys::NetMsgId::AsyncOpComplete;
    sys::NetResult result = sys::NetResult::Ok;
    sys::NetPlayerId player = 0;
    sys::NetHandle handle = 0;
    void* context = nullptr;
    void* playerContext = nullptr;
    bool local = false;
    std::vector<uint8_t> data;
    std::u16string name;
    sys::NetAppDesc desc;
    bool hasDesc = false;
    sys::NetAddress sender;
    uint32_t latencyMs = 0;
};

// Records every handler call; optionally echoes what a host receives.
struct Recorder {
    // Guards events and nothing else. Handle reads the other fields without it, so change them
    // only while no handler call is using them.
    std::mutex mu;
    std::condition_variable cv;
    std::vector<Event> events;
    sys::NetEndpoint* self = nullptr;
    bool echo = false;
    int indicateAnswer = 0;
    std::vector<uint8_t> reply;
    std::function<void(const Event&)> also;  // runs in the handler, without mu

    static int Handle(void* ctx, sys::NetMsgId id, sys::NetMsg* m) {
        auto* r = static_cast<Recorder*>(ctx);
        Event e;
        e.id = id;
        e.result = m->result;
        e.player = m->player;
        e.handle = m->handle;
        e.context = m->context;
        e.playerContext = m->playerContext;
        e.local = m->local;
        // The event owns copies, so it stays valid whatever becomes of the message. A null pointer
        // leaves the field empty, and hasDesc tells a missing description from a default one.
        if (m->data) e.data.assign(m->data, m->data + m->size);
        if (m->name) e.name.assign(m->name, m->nameLength);
        if (m->desc) {
            e.desc = *m->desc;
            e.hasDesc = true;
        }
        e.sender = m->sender;
        e.latencyMs = m->latencyMs;
        int answer = 0;
        if (id == sys::NetMsgId::IndicateConnect) {
            answer = r->indicateAnswer;
            // The message gets a pointer into the recorder's own vector, so reply must stay
            // unchanged while the endpoint may read it.
            if (!r->reply.empty()) {
                m->replyData = r->reply.data();
                m->replySize = r->reply.size();
                m->replyContext = r;
            }
        }
        // The player's number serves as its context: player 7 gets the pointer value 7, which is
        // for comparing and never for dereferencing. The event was filled above, so it keeps the
        // earlier context.
        if (id == sys::NetMsgId::CreatePlayer && !m->local)
            m->playerContext = reinterpret_cast<void*>(static_cast<uintptr_t>(m->player));
        // The echo leaves before the event is recorded, and without mu held.
        if (id == sys::NetMsgId::Receive && r->echo && r->self)
            sys::NetSendTo(r->self, m->player, m->data, m->size, nullptr, nullptr);
        // The push below moves e away, so this comes first. The event is therefore not counted
        // until also has returned.
        if (r->also) r->also(e);
        {
            std::lock_guard<std::mutex> g(r->mu);
            r->events.push_back(std::move(e));
        }
        r->cv.notify_all();
        return answer;
    }

    // The mutex is not recursive, so a caller must not hold it.
    int Count(sys::NetMsgId id) {
        std::lock_guard<std::mutex> g(mu);
        int n = 0;
        for (const Event& e : events) n += e.id == id;
        return n;
    }
    // Matches are copied in order of arrival, so index 1 is the second event of that kind even
    // while handlers append more.
    std::vector<Event> Of(sys::NetMsgId id) {
        std::lock_guard<std::mutex> g(mu);
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.id == id) out.push_back(e);
        return out;
    }
    std::vector<sys::NetMsgId> Ids() {
        std::lock_guard<std::mutex> g(mu);
        std::vector<sys::NetMsgId> out;
        for (const Event& e : events) out.push_back(e.id);
        return out;
    }
};

// Time-outs short enough for tests that wait for a loss, long enough for a loaded machine.
inline sys::NetConfig ShortTimeouts() {
    // Fields not set here keep their defaults; Harness::SetUp fills in the port.
    sys::NetConfig c;
    c.connectTimeoutMs = 3000;
    c.keepAliveTimeoutMs = 1500;
    c.sendTimeoutMs = 1500;
    c.enumRetryMs = 100;
    return c;
}

inline const sys::NetGuid& TestApp() {
    static const sys::NetGuid g{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    return g;
}

// A port range of the test's own.
inline uint16_t FreePortBase() {
    return testports::FreePortBase(sys::kNetPortRange);
}

class Harness {
public:
    explicit Harness(bool null) : null_(null) {}

    // The back end is chosen before its state is reset, and the configuration goes in last, once
    // the port is known. A port base of 0 means none was found and ends the set-up.
    void SetUp(sys::NetConfig config) {
        if (null_) {
            sys::SetNetBackend(sys::Backend::Null);
            sys::ResetManualClock();
            sys::ResetNetNull();
            config.defaultPort = 30000;
        } else {
            sys::SetNetBackend(sys::Backend::Real);
            config.defaultPort = FreePortBase();
            ASSERT_NE(config.defaultPort, 0);
        }
        config_ = config;
        sys::NetSetConfig(config);
    }
    // Endpoints close while their back end is still selected; only then are the choice and the
    // configuration undone.
    void TearDown() {
        for (sys::NetEndpoint* e : open_) sys::NetClose(e);
        open_.clear();
        if (null_) sys::ResetNetNull();
        sys::ClearNetBackend();
        sys::NetSetConfig(sys::NetConfig{});
    }

    bool Null() const { return null_; }
    const sys::NetConfig& Config() const { return config_; }

    sys::NetEndpoint* Open(sys::NetRole role, Recorder& r) {
        sys::NetEndpoint* e = sys::NetCreate(role, Recorder::Handle, &r);
        // A failed create leaves self null and is not tracked, so callers check the result.
        r.self = e;
        if (e) open_.push_back(e);
        return e;
    }
    void Close(sys::NetEndpoint* e) {
        // Forgotten first, so that TearDown does not close it a second time.
        std::erase(open_, e);
        sys::NetClose(e);
    }

    // Waits up to ms (simulated or real) until pred holds; pred reads recorders only.
    bool Wait(const std::function<bool()>& pred, int ms) {
        if (null_) {
            // Pumping before each check delivers what is due at that time. With ms = 10 the checks
            // fall at 0, 5 and 10, and a last one at 15.
            for (int t = 0; t <= ms; t += kNullStepMs) {
                sys::NetNullPump();
                if (pred()) return true;
                sys::AdvanceManualClockMs(kNullStepMs);
            }
            sys::NetNullPump();
            return pred();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The condition is tested before the deadline, so even a wait of 0 ms checks once.
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(kRealPollMs));
        }
        return true;
    }
    // Lets time pass (simulated, or real for a bounded stretch) for things that must not
    // happen.
    void Settle(int ms) {
        // A condition that never holds makes Wait use up the full time.
        Wait([] { return false; }, ms);
    }

    sys::NetAppDesc Desc(const std::u16string& name, uint32_t maxPlayers,
                         const std::u16string& password = u"") {
        sys::NetAppDesc d;
        d.application = TestApp();
        d.maxPlayers = maxPlayers;
        d.sessionName = name;
        d.password = password;
        if (!password.empty()) d.flags |= sys::kNetFlagPasswordRequired;
        return d;
    }

private:
    static constexpr int kNullStepMs = 5;
    static constexpr int kRealPollMs = 2;
    bool null_;
    sys::NetConfig config_;
    std::vector<sys::NetEndpoint*> open_;
};

}  // namespace nettest
