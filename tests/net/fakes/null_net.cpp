/*
 * Drives a session test on one thread with a simulated network and a clock that moves only by
 * hand. NullNet switches the back ends and restores them, and the other functions advance time
 * through Pump, whose frame callback lets the other side of a connection do its work meanwhile.
 * NullNet has to exist before sessions are pumped.
 */
#include "net/fakes/null_net.h"

#include <string>

#include "net/session_handler.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"
#include "sys/net_manual.h"
#include "sys/timer_manual.h"

namespace fakes {

namespace {
constexpr int kConnectLimitMs = 3000;
constexpr int kShutdownFrames = 10000;
}  // namespace

NullNet::NullNet(uint16_t portBase) {
    sys::SetNetBackend(sys::Backend::Null);
    sys::ResetManualClock();
    sys::ResetNetNull();
    sys::NetConfig c;
    c.defaultPort = portBase;
    sys::NetSetConfig(c);
    NetThrottleReset();
    sys::SetDialogBackend(sys::Backend::Null);
}

NullNet::~NullNet() {
    sys::ClearDialogBackend();
    sys::ResetNetNull();
    sys::ClearNetBackend();
    sys::NetSetConfig(sys::NetConfig{});
}

// Time moves in whole frames, so 12 ms runs three frames and advances 15. The extra network pump
// and dialog pass at the end handle what fell due when the clock last moved.
void Pump(int ms, const std::function<void()>& frame) {
    for (int t = 0; t < ms; t += kNullFrameMs) {
        if (frame) frame();
        sys::NetNullPump();
        sys::AdvanceManualClockMs(kNullFrameMs);
        sys::DialogApplyPosts();
    }
    sys::NetNullPump();
    sys::DialogApplyPosts();
}

bool PumpUntil(const std::function<bool()>& done, int limitMs, const std::function<void()>& frame) {
    for (int t = 0; t < limitMs; t += kNullFrameMs) {
        if (done()) return true;
        Pump(kNullFrameMs, frame);
    }
    return done();
}

bool ConnectClient(NetSession& client, uint32_t key, uint16_t port, const char16_t* name,
                   const std::function<void()>& frame) {
    if (DP_Create(client, false, key, 1, name, 0, 0) != 0) return false;
    const std::string address = "127.0.0.1:" + std::to_string(port);
    if (DP_EnumHosts(client, address.c_str(), false, 1, client.hosts, client.asyncHandle, 1000) !=
        0)
        return false;
    if (!PumpUntil([&] { return client.hosts.load() != nullptr; }, kConnectLimitMs, frame))
        return false;
    // The search is stopped before its host list is copied from and freed.
    DP_StopAsync(client, client.asyncHandle, 0);
    NetHostEntry* e = client.hosts.load();
    client.appDesc = e->desc;
    client.hostAddress = e->hostAddress;
    FreeHostList(client, client.hosts);
    if (DP_Conect(client, nullptr, u"") != 0) return false;
    // The state stays -1 while the connection is pending, so a refusal ends the wait early; only 1
    // counts as connected.
    return PumpUntil([&] { return client.state.load() != -1; }, kConnectLimitMs, frame) &&
           client.state.load() == 1;
}

void ShutdownSession(NetSession& s, const std::function<void()>& frame) {
    int step = 0;
    for (int i = 0; i < kShutdownFrames && DP_Shutdown(s, step, kNetShutdownLimitMs) == 0; ++i)
        Pump(kNullFrameMs, frame);
}

}  // namespace fakes
