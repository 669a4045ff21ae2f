// The real back end's threads: handlers run without locks held, may call into any endpoint, and
// NetClose waits for a handler in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sys/net.h"
#include "sys/net_fixture.h"
#include "sys/net_manual.h"

namespace {

using namespace nettest;
using sys::NetMsgId;
using sys::NetResult;
using sys::NetRole;

// Runs a host and clients on the real back end over loopback and puts the test's own code inside
// the client's handler. Connect takes the client through enumeration and connection first. Each
// test then installs cr.also, turns on the host's echo and sends, so that the echoed message
// enters the handler on another thread. The bound below only limits how long a failing wait lasts.
constexpr int kWaitMs = 5000;

class NetThreads : public ::testing::Test {
protected:
    Recorder hr, cr, dr;
    Harness h{false};
    void SetUp() override { h.SetUp(ShortTimeouts()); }
    void TearDown() override { h.TearDown(); }

    // Host and a connected client.
    void Connect(sys::NetEndpoint*& host, sys::NetEndpoint*& client) {
        host = h.Open(NetRole::Host, hr);
        ASSERT_TRUE(host);
        ASSERT_EQ(sys::NetHost(host, h.Desc(u"Game", 4), sys::NetAddress{}), NetResult::Ok);
        client = h.Open(NetRole::Client, cr);
        ASSERT_TRUE(client);
        sys::NetHandle e = 0;
        ASSERT_EQ(sys::NetEnumHosts(client, TestApp(), sys::NetAddress{}, sys::NetAddress{},
                                    nullptr, 0, 1, 100, 200, nullptr, &e),
                  NetResult::Ok);
        // The end of the enumeration is awaited, not its first answer, so the responses read next
        // are complete.
        ASSERT_TRUE(h.Wait([&] { return cr.Count(NetMsgId::AsyncOpComplete) == 1; }, kWaitMs));
        auto rs = cr.Of(NetMsgId::EnumHostsResponse);
        ASSERT_FALSE(rs.empty());
        // The description comes from the host's answer, but the address is built from loopback and
        // the port the host reports.
        ASSERT_EQ(sys::NetConnect(client, rs[0].desc,
                                  sys::NetAddress{"127.0.0.1", sys::NetHostPort(host)},
                                  sys::NetAddress{}, nullptr, 0, nullptr, nullptr),
                  NetResult::Ok);
        ASSERT_TRUE(h.Wait([&] { return cr.Count(NetMsgId::ConnectComplete) == 1; }, kWaitMs));
        ASSERT_EQ(cr.Of(NetMsgId::ConnectComplete)[0].result, NetResult::Ok);
    }
};

TEST_F(NetThreads, CloseWaitsForAHandlerInFlightAndNoneRunsAfter) {
    sys::NetEndpoint* host = nullptr;
    sys::NetEndpoint* client = nullptr;
    Connect(host, client);
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    std::atomic<bool> handlerDone{false};
    std::atomic<int> callsAfterClose{0};
    std::atomic<bool> closed{false};
    // The lambda refers to locals of this test, so the client has to be closed before they go out
    // of scope.
    cr.also = [&](const Event& e) {
        if (closed) ++callsAfterClose;
        if (e.id != NetMsgId::Receive) return;
        std::unique_lock<std::mutex> lock(m);
        entered = true;
        cv.notify_all();
        // Keeps the handler in flight. The wait gives up m, so the opener can take it and set
        // release.
        cv.wait(lock, [&] { return release; });
        handlerDone = true;
    };
    hr.echo = true;
    ASSERT_EQ(sys::NetSend(client, "ping", 4, nullptr, nullptr), NetResult::Ok);
    {
        std::unique_lock<std::mutex> lock(m);
        // Closing may only start once the handler is inside, or there would be nothing to wait
        // for.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return entered; }));
    }
    // The latch opens from another thread while NetClose waits.
    std::thread opener([&] {
        // The pause lets NetClose begin first. A close that did not wait would return while
        // handlerDone is still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> g(m);
        release = true;
        cv.notify_all();
    });
    h.Close(client);
    // Set after the close has returned, so calls made during it do not count.
    closed = true;
    EXPECT_TRUE(handlerDone);
    opener.join();
    h.Settle(200);
    EXPECT_EQ(callsAfterClose, 0);
}

TEST_F(NetThreads, AHandlerSendsAndEnumeratesOnAnotherEndpoint) {
    sys::NetEndpoint* host = nullptr;
    sys::NetEndpoint* client = nullptr;
    Connect(host, client);
    sys::NetEndpoint* other = h.Open(NetRole::Client, dr);
    ASSERT_TRUE(other);
    std::atomic<int> started{0};
    cr.also = [&](const Event& e) {
        // exchange returns the old value: the first Receive gets 0 and goes on, later ones get 1
        // and stop. Without this each echo would trigger another send, endlessly.
        if (e.id != NetMsgId::Receive || started.exchange(1)) return;
        sys::NetEnumHosts(other, TestApp(), sys::NetAddress{}, sys::NetAddress{}, nullptr, 0, 1, 50,
                          200, nullptr, nullptr);
        sys::NetSend(client, "again", 5, nullptr, nullptr);
    };
    hr.echo = true;
    ASSERT_EQ(sys::NetSend(client, "first", 5, nullptr, nullptr), NetResult::Ok);
    ASSERT_TRUE(h.Wait([&] { return dr.Count(NetMsgId::AsyncOpComplete) == 1; }, kWaitMs));
    EXPECT_GE(dr.Count(NetMsgId::EnumHostsResponse), 1);
    // "first" comes back as one Receive, whose handler sends "again", which comes back as the
    // second.
    ASSERT_TRUE(h.Wait([&] { return cr.Count(NetMsgId::Receive) == 2; }, kWaitMs));
    EXPECT_EQ(cr.Of(NetMsgId::Receive)[1].data, (std::vector<uint8_t>{'a', 'g', 'a', 'i', 'n'}));
    // One completion for the send from the test's thread and one for the send from inside the
    // handler.
    ASSERT_TRUE(h.Wait([&] { return cr.Count(NetMsgId::SendComplete) == 2; }, kWaitMs));
}

}  // namespace
