// A small peer over the connect flow and the in-game messages, for trying network games by
// hand and for the two-process tests:
//   net_peer --host NAME [--seconds N] [--until-leave]
//     hosts a game through ConnectStep (a title given, no dialog) and waits for a player;
//   net_peer --join NAME [ADDRESS] [--slot N] [--seconds N]
//     finds a host through the host search (Search, then Join on the first row; loopback
//     without an address) and joins it as client slot N (0).
// Once connected both run a frame loop at 60 frames a second: the player slots from
// BuildPlayerList, the status ping every 100 frames and a numbered game-event batch every
// frame. They print each ping with the misses, the batches that arrived, players leaving, slots
// dropped and the end of the game. With --until-leave the host ends once no client slot is
// left; a client ends when its game ends (the host lost).
// Exit codes: 0 done as asked, 1 bad arguments, 2 no host found, 3 not connected (or, for a
// host, nobody joined), 4 batches missing or out of order, 5 the session could not be created.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/dialog_testing.h"
#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/game_events.h"
#include "game/logic_step.h"
#include "net/connect_flow.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "net/session_handler.h"
#include "sys/backend.h"
#include "sys/dialog_manual.h"
#include "sys/net.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitNoHost = 2;
constexpr int kExitNotConnected = 3;
constexpr int kExitBatches = 4;
constexpr int kExitCreate = 5;
constexpr auto kFrame = std::chrono::microseconds(1000000 / 60);
constexpr int kPingFrames = 100;
constexpr int kFourPlayers = 2;  // the options' maximum-players item
constexpr int kNoHostFrames = 10 * 60;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Narrow(const char16_t* text) {
    char out[kNetTextSlots];
    NetTextFromUtf16(text, out, sizeof out);
    return out;
}

using Clock = std::chrono::steady_clock;

// Paces the loop at 60 frames a second.
class Frames {
public:
    void Next() {
        next_ += kFrame;
        std::this_thread::sleep_until(next_);
    }

private:
    Clock::time_point next_ = Clock::now();
};

void Shutdown(NetSession& s) {
    const auto start = Clock::now();
    int step = 0;
    Frames f;
    while (DP_Shutdown(s, step, kNetShutdownLimitMs) == 0) f.Next();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    Say("shut down in " + std::to_string(took.count()) + " ms");
}

// The numbered batches each side sends and checks: one score event a frame.
struct BatchCount {
    int received = 0;
    int last = 0;
    bool inOrder = true;
};
std::array<BatchCount, kPlayerSlotCount> Batches;
bool EndWhenAlone = false;
std::array<bool, kClientSlotCount> LeftSeen{};

void SendNumberedBatch(int slot, int number) {
    // A score is what a client may send for its own slot: the host takes and relays it.
    const GameEvent e{iActionPoints, slot, number, 0};
    uint8_t bytes[BatchBytes(1)];
    EncodeGameEventBatch(&e, 1, bytes, sizeof bytes);
    DP_Send(GameSession, sizeof bytes, bytes, nullptr, nullptr, kNetSendGuaranteedNoLoopback,
            kNetSendTimeoutMs);
}

void CountReceived() {
    MergeReceivedEvents();
    for (int k = 0; k < GameEvents.ApplyQueue.count; ++k) {
        const GameEvent& e = GameEvents.ApplyQueue.events[k];
        if (e.type != iActionPoints || e.slot < 0 || e.slot >= kPlayerSlotCount) continue;
        BatchCount& b = Batches[e.slot];
        // Counted from the first one this side was ready for.
        if (b.received > 0 && e.code != b.last + 1) b.inOrder = false;
        b.last = e.code;
        b.received += 1;
    }
    GameEvents.ApplyQueue.count = 0;
}

// One frame of a running game; false once it has ended.
bool GameFrame(int frame, std::array<uint8_t, kClientSlotCount>& wasActive) {
    LogicStep.NetFrameCounter = frame;
    NetMessages.ClientPlayStatus = kStatusPlaying;
    if (SessionRoles.NetIsHost) {
        for (int i = 0; i < kClientSlotCount; ++i) {
            const NetPlayer* p = NetMessages.RemotePlayers[i];
            if (p && (!p->active.load() || p->left.load()) && !LeftSeen[i]) {
                LeftSeen[i] = true;
                Say("left slot " + std::to_string(i));
            }
        }
    }
    ServicePlayerLeft();
    if (frame % kPingFrames == 0) {
        CheckStatusReplies(1);
        SendStatusRequests();
        std::string line = "ping " + std::to_string(frame / kPingFrames) + " misses";
        if (SessionRoles.NetIsHost) {
            for (int i = 0; i < kClientSlotCount; ++i)
                if (wasActive[i])
                    line += " " + std::to_string(i) + ":" +
                            std::to_string(NetMessages.MissedStatusReplies[i]);
        } else {
            line += " host:" + std::to_string(NetMessages.MissedStatusReplies[3]);
        }
        Say(line);
    }
    for (int i = 0; i < kClientSlotCount; ++i) {
        if (wasActive[i] && !GameEvents.PlayerSlotActive[i])
            Say("dropped slot " + std::to_string(i));
        wasActive[i] = GameEvents.PlayerSlotActive[i];
    }
    SendNumberedBatch(SessionRoles.NetIsHost ? kStatusHostSlot : SessionRoles.LocalPlayerSlot,
                      frame);
    CountReceived();
    if (SessionRoles.NetSessionLost) {
        Say("session lost");
        OpenGameOver();
    }
    if (App.AppState == kStateGameOver) {
        Say("game over");
        return false;
    }
    return !(SessionRoles.NetIsHost && EndWhenAlone &&
             std::none_of(wasActive.begin(), wasActive.end(), [](uint8_t a) { return a; }));
}

int PlayGame(int seconds) {
    Play.SinglePlayerFlag = 0;
    App.AppState = kStatePlaying;
    DP_SetHandler(GameSession, OnNetMessage);
    BuildPlayerList();
    std::array<uint8_t, kClientSlotCount> wasActive = GameEvents.PlayerSlotActive;
    if (SessionRoles.NetIsHost) {
        for (int i = 0; i < kClientSlotCount; ++i)
            if (GameEvents.PlayerSlotActive[i])
                Say("slot " + std::to_string(i) + " " + GameEvents.PlayerNames[i]);
    } else {
        Say("host is " + std::string(GameEvents.PlayerNames[kStatusHostSlot]));
    }
    Say("playing");
    Frames f;
    const int frames = seconds * 60;
    int frame = 1;
    for (; frame <= frames && GameFrame(frame, wasActive); ++frame) f.Next();
    for (int i = 0; i < kPlayerSlotCount; ++i) {
        const BatchCount& b = Batches[i];
        if (b.received)
            Say("batches from " + std::to_string(i) + ": " + std::to_string(b.received) +
                (b.inOrder ? " in order" : " out of order"));
    }
    bool inOrder = true;
    for (const BatchCount& b : Batches) inOrder = inOrder && b.inOrder;
    return inOrder ? kExitOk : kExitBatches;
}

int PlayerJoinedCallback(int event, int, const void*, NetPlayer* player, NetSession*) {
    if (event == NetEventPlayerJoined && player) Say("joined " + Narrow(player->name.data()));
    return 0;
}

int RunHost(const char* name, int seconds, bool untilLeave) {
    SessionRoles.NetIsHost = 1;
    EndWhenAlone = untilLeave;
    int step = 0;
    int r = 0;
    Frames f;
    while (step != -1) {
        r = ConnectStep(GameSession, true, kNetGameSessionKey, -1, "net_peer", name, "", "0", "1",
                        "", false, 1, false, &step, 0);
        f.Next();
    }
    if (r != kConnectDone) return kExitCreate;
    DP_SetHandler(GameSession, PlayerJoinedCallback);
    Say("hosting " + std::string(name));
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (GameSession.state <= 0 && Clock::now() < end) f.Next();
    if (GameSession.state <= 0) {
        Shutdown(GameSession);
        return untilLeave ? kExitNotConnected : kExitOk;
    }
    // A moment for the joiner's own connect flow to finish.
    for (int i = 0; i < 30; ++i) f.Next();
    DP_SetClosed(GameSession, true);
    const int code = PlayGame(seconds);
    Shutdown(GameSession);
    return code;
}

int RunJoin(const char* name, const char* address, int slot, int seconds) {
    SessionRoles.NetIsClient = 1;
    SessionRoles.LocalPlayerSlot = slot;
    int step = 0;
    int r = 0;
    bool searched = false;
    int frames = 0;
    std::string found;
    Frames f;
    while (step != -1) {
        r = ConnectStep(GameSession, false, kNetGameSessionKey, -1, "", name, "", "", "", address,
                        false, 1, true, &step, 0);
        if (Dialogs.windows[DialogSearchHost]) {
            const auto rows = DialogTestRows(DialogSearchHost, kGameListView);
            if (!searched) {
                searched = true;
                DialogTestPress(DialogSearchHost, kSearchButton);
            } else if (!rows.empty()) {
                found = rows[0].columns[4];
                DialogTestSelectRow(DialogSearchHost, kGameListView, 0);
                DialogTestPress(DialogSearchHost, kSearchJoinButton);
            } else if (++frames > kNoHostFrames) {
                DialogTestPress(DialogSearchHost, kDialogButtonCancel);
            }
        }
        f.Next();
    }
    if (!found.empty()) Say("found " + found);
    if (r != kConnectDone) {
        Shutdown(GameSession);
        return found.empty() ? kExitNoHost : kExitNotConnected;
    }
    Say("joined as " + Narrow(GameSession.ownName.data()));
    const int code = PlayGame(seconds);
    Shutdown(GameSession);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    sys::SetBackend(sys::Backend::Real);
    // The dialogs stay a model: the peer plays them from its script.
    sys::SetDialogBackend(sys::Backend::Null);
    if (argc < 3) return kExitUsage;
    DP_InitLock();
    Dialogs.NetOptionsBlock[kNetOptionMaxPlayers].value = kFourPlayers;
    const std::string mode = argv[1];
    const char* name = argv[2];
    int seconds = 60;
    int slot = 0;
    bool untilLeave = false;
    const char* address = "";
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (a == "--slot" && i + 1 < argc)
            slot = std::atoi(argv[++i]);
        else if (a == "--until-leave")
            untilLeave = true;
        else if (a.rfind("--", 0) != 0)
            address = argv[i];
        else
            return kExitUsage;
    }
    int code = kExitUsage;
    if (mode == "--host")
        code = RunHost(name, seconds, untilLeave);
    else if (mode == "--join")
        code = RunJoin(name, address, slot, seconds);
    DP_DeleteLock();
    return code;
}
