// A small peer over the session layer, for trying network sessions by hand and for the
// two-process test:
//   net_peer --host NAME [--seconds N] [--until-leave]
//     hosts a game session, echoes every message and prints its callback's events;
//     with --until-leave it ends once a joined player has left.
//   net_peer --join NAME [ADDRESS] [--count N] [--stay]
//     enumerates (loopback without an address), joins the first host, sends N numbered
//     messages and prints the echoes; with --stay it stays connected afterwards.
// Exit codes: 0 done as asked, 1 bad arguments, 2 no host found, 3 not connected (or, for a
// host, nobody joined), 4 echoes missing or out of order, 5 the session could not be created.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "net/session.h"
#include "net/session_handler.h"
#include "sys/backend.h"
#include "sys/net.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitNoHost = 2;
constexpr int kExitNotConnected = 3;
constexpr int kExitEchoes = 4;
constexpr int kExitCreate = 5;
constexpr int kPollMs = 10;
constexpr int kSearchMs = 5000;

std::atomic<int> Joined{0};
std::atomic<int> Left{0};
std::atomic<int> Echoes{0};
std::atomic<bool> EchoesInOrder{true};
std::atomic<bool> Ended{false};

std::string Narrow(const char16_t* text, size_t max) {
    char out[NetTextSlots];
    char16_t copy[NetTextSlots] = {};
    const size_t n = NetStrLength(text, max < NetTextSlots - 1 ? max : NetTextSlots - 1);
    std::copy_n(text, n, copy);
    NetTextFromUtf16(copy, out, sizeof out);
    return out;
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int HostCallback(int event, int size, const void* data, NetPlayer* player, NetSession* session) {
    const std::string who = player ? Narrow(player->name.data(), NetPlayerNameSlots) : "";
    switch (event) {
        case NetEventReceive:
            Say("received " + std::to_string(size) + " bytes from " + who);
            DP_Send(*session, size, data, player, nullptr, NetSendGuaranteedNoLoopback,
                    NetSendTimeoutMs);
            break;
        case NetEventPlayerJoined:
            if (player) {
                ++Joined;
                Say("joined " + who);
            }
            break;
        case NetEventPlayerLeft:
            ++Left;
            Say("left " + who);
            break;
        case NetEventProbeQuery: Say("probe query"); break;
        default: break;
    }
    return 0;
}

int ClientCallback(int event, int size, const void* data, NetPlayer*, NetSession*) {
    if (event == NetEventReceive) {
        const std::string text(static_cast<const char*>(data), static_cast<size_t>(size));
        const int n = std::atoi(text.c_str() + (text.rfind("msg ", 0) == 0 ? 4 : 0));
        if (n != Echoes + 1) EchoesInOrder = false;
        ++Echoes;
        Say("echo " + text);
    } else if (event == NetEventConnected) {
        Say("connected");
    } else if (event == NetEventSessionEnded) {
        Ended = true;
        Say("session ended");
    }
    return 0;
}

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Shutdown(NetSession& s) {
    int step = 0;
    while (DP_Shutdown(s, step, NetShutdownLimitMs) == 0) Wait(kPollMs);
}

int RunHost(const char* name, int seconds, bool untilLeave) {
    char16_t wide[NetTextSlots];
    NetTextToUtf16(name, wide, NetTextSlots);
    if (DP_Create(GameSession, true, NetGameSessionKey, 4, wide, 1, 0) != 0) return kExitCreate;
    DP_SetHandler(GameSession, HostCallback);
    if (DP_Conect(GameSession, wide, u"") != 0) return kExitCreate;
    DP_SetClosed(GameSession, false);
    Say("hosting " + std::string(name));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end && !(untilLeave && Left > 0)) Wait(kPollMs);
    const auto start = std::chrono::steady_clock::now();
    Shutdown(GameSession);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    Say("shut down in " + std::to_string(took.count()) + " ms");
    if (untilLeave && Left == 0) return kExitNotConnected;
    return Joined > 0 || !untilLeave ? kExitOk : kExitNotConnected;
}

int RunJoin(const char* name, const char* address, int count, bool stay) {
    char16_t wide[NetTextSlots];
    NetTextToUtf16(name, wide, NetTextSlots);
    if (DP_Create(GameSession, false, NetGameSessionKey, 1, wide, 1, 0) != 0) return kExitCreate;
    DP_SetHandler(GameSession, ClientCallback);
    if (DP_EnumHosts(GameSession, address, false, 0, GameSession.hosts, GameSession.asyncHandle,
                     NetEnumTimeoutMs) != 0)
        return kExitNoHost;
    NetHostEntry* found = nullptr;
    for (int t = 0; t < kSearchMs && !found; t += kPollMs) {
        Wait(kPollMs);
        std::lock_guard<std::mutex> g(GameSession.listLock);
        for (NetHostEntry* e = GameSession.hosts.load(); e && !found; e = e->next.load())
            if (e->valid.load()) found = e;
        if (found) {
            GameSession.appDesc = found->desc;
            GameSession.hostAddress = found->hostAddress;
            Say("found " + Narrow(found->desc.sessionName.c_str(), found->desc.sessionName.size()) +
                " at " + found->hostAddress.host + ":" + std::to_string(found->hostAddress.port));
        }
    }
    DP_StopAsync(GameSession, GameSession.asyncHandle, 0);
    if (!found) {
        Shutdown(GameSession);
        return kExitNoHost;
    }
    FreeHostList(GameSession, GameSession.hosts);
    if (DP_Conect(GameSession, nullptr, u"") != 0) return kExitNotConnected;
    for (int t = 0; t < NetSendTimeoutMs && GameSession.state == -1; t += kPollMs) Wait(kPollMs);
    if (GameSession.state != 1) {
        Shutdown(GameSession);
        return kExitNotConnected;
    }
    Say("joined as " + Narrow(GameSession.ownName.data(), NetTextSlots));
    sys::NetConnectionInfo info;
    if (DP_GetTranferInfo(GameSession, 0, &info) == 0)
        Say("round trip " + std::to_string(info.roundTripMs) + " ms");
    for (int i = 1; i <= count; ++i) {
        const std::string m = "msg " + std::to_string(i);
        DP_Send(GameSession, static_cast<int>(m.size()), m.data(), nullptr, nullptr,
                NetSendGuaranteedNoLoopback, NetSendTimeoutMs);
    }
    for (int t = 0; t < NetSendTimeoutMs && Echoes < count && !Ended; t += kPollMs) Wait(kPollMs);
    if (DP_GetTranferInfo(GameSession, 0, &info) == 0)
        Say("round trip " + std::to_string(info.roundTripMs) + " ms");
    while (stay && !Ended) Wait(kPollMs);
    Shutdown(GameSession);
    return Echoes == count && EchoesInOrder ? kExitOk : kExitEchoes;
}

}  // namespace

int main(int argc, char** argv) {
    sys::SetBackend(sys::Backend::Real);
    if (argc < 3) return kExitUsage;
    DP_InitLock();
    const std::string mode = argv[1];
    const char* name = argv[2];
    int seconds = 60;
    int count = 5;
    bool untilLeave = false;
    bool stay = false;
    const char* address = "";
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) seconds = std::atoi(argv[++i]);
        else if (a == "--count" && i + 1 < argc) count = std::atoi(argv[++i]);
        else if (a == "--until-leave") untilLeave = true;
        else if (a == "--stay") stay = true;
        else if (a.rfind("--", 0) != 0) address = argv[i];
        else return kExitUsage;
    }
    int code = kExitUsage;
    if (mode == "--host") code = RunHost(name, seconds, untilLeave);
    else if (mode == "--join") code = RunJoin(name, address, count, stay);
    DP_DeleteLock();
    return code;
}
