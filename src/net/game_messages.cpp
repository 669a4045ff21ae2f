/*
 * Sorts what arrives for GameSession into settings, status pings and game-event batches, and keeps
 * the table that ties client slots to player records. BuildPlayerList deals out the slots; the
 * host then takes a message only while its sender's record holds one. SendStatusRequests marks a
 * ping as pending, OnNetStatusReply clears the mark, and CheckStatusReplies turns marks left
 * standing into misses until the slot is dropped or, on a client, the game ends. A departure that
 * lockstep does not take is left as a flag by the network thread and handled by ServicePlayerLeft.
 */
#include "net/game_messages.h"

#include <mutex>

#include "frontend/panels.h"
#include "game/game_events.h"
#include "game/level_start.h"
#include "game/lockstep.h"
#include "game/logic_step.h"
#include "net/session.h"
#include "net/settings_handshake.h"

GameMessagesState NetMessages;

namespace {

// Index of a client's own ping in the status arrays. A host's reply names kStatusHostSlot and
// OnNetStatusReply clears the entry of that number, so the two constants must stay equal, or a
// client would go on counting misses despite the answers.
constexpr int kClientPingSlot = 3;
constexpr size_t kWordBytes = 4;

std::mutex StatusLock;

bool ClientSlot(int slot) {
    return slot >= 0 && slot < kClientSlotCount;
}

// The client slot of a sending record, -1 while it holds none.
int SenderSlot(NetSession& s, NetPlayer* player) {
    if (!player) return -1;
    std::lock_guard<std::mutex> g(s.listLock);
    // DropSlot and BuildPlayerList write gameSlot under the same lock, so a dropped sender reads
    // as -1 here and OnNetMessage discards what it still sends.
    return player->active.load() && !player->left.load() && ClientSlot(player->gameSlot)
               ? player->gameSlot
               : -1;
}

void Send(const std::array<uint8_t, kNetStatusMsgBytes>& bytes, NetPlayer* to) {
    DP_Send(GameSession, kNetStatusMsgBytes, bytes.data(), to, nullptr,
            kNetSendGuaranteedNoLoopback, kNetSendTimeoutMs);
}

// One slot's pending request counts as missed; true when the slot has missed too many.
bool CountMiss(int slot, int limit) {
    std::lock_guard<std::mutex> g(StatusLock);
    const auto i = static_cast<size_t>(slot);
    // The mark is taken down with the count, so a second check without a new request adds nothing.
    // With a limit of 5, unanswered requests at frames 0, 100, 200, 300 and 400 reach the limit at
    // the check of frame 500.
    if (NetMessages.StatusPending[i]) {
        NetMessages.MissedStatusReplies[i] += 1;
        NetMessages.StatusPending[i] = 0;
    }
    return NetMessages.MissedStatusReplies[i] >= limit;
}

// The client slot a record held, whether or not it is still there (-1 for none).
int GameSlotOf(NetSession& s, NetPlayer* player) {
    if (!player) return -1;
    std::lock_guard<std::mutex> g(s.listLock);
    return player->gameSlot;
}

// The RemotePlayers entry stays. With PlayerSlotActive at 0, and once the pause is cleared too,
// HandlePlayerLeft passes over the slot, so its departure is not queued a second time.
void DropSlot(int slot) {
    GameEvents.PlayerSlotActive[slot] = 0;
    if (NetPlayer* p = NetMessages.RemotePlayers[slot]) {
        std::lock_guard<std::mutex> g(GameSession.listLock);
        p->gameSlot = -1;  // its messages count no more
    }
}

}  // namespace

std::array<uint8_t, kNetStatusMsgBytes> EncodeNetStatusMsg(const NetStatusMsg& m) {
    std::array<uint8_t, kNetStatusMsgBytes> out{};
    // A reply puts its status in word 1, which moves stamp and slot one word on. A request with
    // stamp 700 and slot 2 becomes 115, 700, 2, 0; a reply with status 2 and the same stamp and
    // slot becomes 116, 2, 700, 2.
    const bool reply = m.code == iStatusReply;
    PutI32(out.data(), m.code);
    PutI32(out.data() + 4, reply ? m.status : m.stamp);
    PutI32(out.data() + 8, reply ? m.stamp : m.slot);
    PutI32(out.data() + 12, reply ? m.slot : 0);
    return out;
}

bool DecodeNetStatusMsg(const uint8_t* bytes, size_t size, NetStatusMsg& out) {
    if (!bytes || size < static_cast<size_t>(kNetStatusMsgBytes)) return false;
    out = NetStatusMsg{};
    out.code = GetI32(bytes);
    if (out.code == iStatusReply && size == static_cast<size_t>(kNetStatusMsgBytes)) {
        out.status = GetI32(bytes + 4);
        out.stamp = GetI32(bytes + 8);
        out.slot = GetI32(bytes + 12);
        return true;
    }
    if (out.code != iGetStatus) return false;
    out.stamp = GetI32(bytes + 4);
    out.slot = GetI32(bytes + 8);
    return true;
}

int OnNetMessage(int event, int size, const void* data, NetPlayer* player, NetSession* session) {
    if (!session) return 0;
    switch (event) {
        case NetEventReceive:
            break;
        case NetEventSessionEnded:
            // In lockstep the loss shows on the step that runs out of the host's marks.
            if (!session->host && LockstepTakesDeparture(kLockstepHostPeer)) return 0;
            if (!SessionRoles.IgnoreSessionLoss) SessionRoles.NetSessionLost = 1;
            return 0;
        case NetEventPlayerLeft:
            // A client ignores departures here. On the host lockstep is offered the departure
            // first, by the slot the record held; the flag is the path for one it does not take,
            // so that the slot tables are left to the main thread.
            if (session->host && !LockstepTakesDeparture(GameSlotOf(*session, player)))
                NetMessages.PlayerLeftPending = 1;
            return 0;
        default:
            return 0;
    }
    if (!data || size < static_cast<int>(kWordBytes) || !player) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const auto length = static_cast<size_t>(size);
    const bool host = session->host != 0;
    // On the host the record says who sent it; a record without a slot counts for nothing.
    const int slot = host ? SenderSlot(*session, player) : kClientPingSlot;
    if (host && slot < 0) return 0;
    NetStatusMsg status;
    switch (GetI32(bytes)) {
        case iGameSettings:
            if (!host && !SettingsExchange.SettingsAcked) ApplyGameSettings(bytes, size);
            return 0;
        case iGetStatus:
            if (DecodeNetStatusMsg(bytes, length, status)) SendNetStatusReply(status, player, slot);
            return 0;
        case iSettingsAck:
            if (host && length >= 2 * kWordBytes) OnSettingsAck(bytes, size, slot);
            return 0;
        case iStatusReply:
            // A batch of 29 events starts with the same word: only 16 bytes make a reply.
            if (DecodeNetStatusMsg(bytes, length, status)) {
                OnNetStatusReply(status, slot);
                return 0;
            }
            break;
        default:
            break;
    }
    // The slot passed on is the one the host found from the sender's record, not one named in the
    // bytes.
    QueueReceivedMessage(bytes, length, host ? slot : -1);
    return 0;
}

void SendNetStatusReply(const NetStatusMsg& request, NetPlayer* sender, int senderSlot) {
    NetStatusMsg reply;
    reply.code = iStatusReply;
    reply.stamp = request.stamp;
    if (SessionRoles.NetIsHost) {
        // Only the asker itself is answered, and only for its own slot.
        if (!sender || !ClientSlot(senderSlot) || request.slot != senderSlot) return;
        reply.status = kStatusWaiting;
        reply.slot = kStatusHostSlot;
        Send(EncodeNetStatusMsg(reply), sender);
        return;
    }
    reply.status = NetMessages.ClientPlayStatus.load();
    reply.slot = SessionRoles.LocalPlayerSlot;
    Send(EncodeNetStatusMsg(reply), nullptr);
}

void OnNetStatusReply(const NetStatusMsg& reply, int senderSlot) {
    const int s = reply.slot;
    // A reply clears only the sender's own ping: the host's on a client, the client's on the host.
    if (SessionRoles.NetIsHost ? !(ClientSlot(s) && s == senderSlot) : s != kStatusHostSlot) return;
    std::lock_guard<std::mutex> g(StatusLock);
    // One answer wipes the earlier misses, so the limit counts misses since the last reply, not
    // over the whole game.
    NetMessages.StatusPending[s] = 0;
    NetMessages.MissedStatusReplies[s] = 0;
}

void SendStatusRequests() {
    NetStatusMsg request;
    request.code = iGetStatus;
    request.stamp = LogicStep.NetFrameCounter;
    if (SessionRoles.NetIsHost) {
        // The same request serves for all clients: SendNetStatusReply on a client answers with
        // LocalPlayerSlot and does not read the slot asked for.
        request.slot = 0;
        for (int i = 0; i < kClientSlotCount; ++i) {
            if (!GameEvents.PlayerSlotActive[i]) continue;
            {
                // Marked first: the reply may arrive before the send returns.
                std::lock_guard<std::mutex> g(StatusLock);
                NetMessages.StatusPending[i] = 1;
            }
            Send(EncodeNetStatusMsg(request), NetMessages.RemotePlayers[i]);
        }
    } else if (SessionRoles.NetIsClient) {
        request.slot = SessionRoles.LocalPlayerSlot;
        {
            std::lock_guard<std::mutex> g(StatusLock);
            NetMessages.StatusPending[kClientPingSlot] = 1;
        }
        Send(EncodeNetStatusMsg(request), nullptr);
    }
}

void CheckStatusReplies(int mode) {
    if (SessionRoles.NetIsHost) {
        for (int i = 0; i < kClientSlotCount; ++i) {
            // An inactive slot is skipped before CountMiss, so a slot dropped once is not dropped
            // again while its miss count still stands at the limit.
            if (!GameEvents.PlayerSlotActive[i] || !CountMiss(i, kStatusMissLimit)) continue;
            DropSlot(i);
            if (mode == 0) {
                RecomputeAllReady();
            } else {
                GameEvents.PlayerPaused[i] = 0;
                QueuePauseEvent(i, 0, 1);
            }
        }
        return;
    }
    if (!SessionRoles.NetIsClient || !CountMiss(kClientPingSlot, kStatusMissLimit)) return;
    if (mode == 0) {
        ClearWaitBanner();
        GameEvents.WaitingForStart = 0;
    }
    OpenGameOver();
}

void BuildPlayerList() {
    NetSession& s = GameSession;
    if (!s.host) {
        char name[kPlayerNameSize];
        {
            std::lock_guard<std::mutex> g(s.listLock);
            const NetPlayer* server = s.players.load(std::memory_order_acquire);
            NetTextFromUtf16(server ? server->name.data() : u"", name, sizeof name);
        }
        NetStrCopy(GameEvents.PlayerNames[kStatusHostSlot], name, kPlayerNameSize);
        return;
    }
    NetMessages.RemotePlayers.fill(nullptr);
    GameEvents.PlayerSlotActive.fill(0);
    int next = 0;
    std::lock_guard<std::mutex> g(s.listLock);
    for (NetPlayer* p = s.players.load(std::memory_order_acquire); p;
         p = p->next.load(std::memory_order_acquire)) {
        // Cleared first, so a record passed over below loses a slot from an earlier call and
        // SenderSlot turns its messages away. With a list of A who left, then B and C who are
        // present, A keeps -1 while B gets 0 and C gets 1.
        p->gameSlot = -1;
        // Records of players who left stay in the list; they get no slot, nor does one that
        // never joined the room.
        if (next >= kClientSlotCount || !p->active.load() || p->left.load() ||
            p->joined.load() == kNetJoinRefused)
            continue;
        GameEvents.PlayerSlotActive[next] = 1;
        p->gameSlot = next;
        NetMessages.RemotePlayers[next] = p;
        NetTextFromUtf16(p->name.data(), GameEvents.PlayerNames[next], kPlayerNameSize);
        ++next;
    }
}

void HandlePlayerLeft() {
    for (int i = 0; i < kClientSlotCount; ++i) {
        const NetPlayer* p = NetMessages.RemotePlayers[i];
        // A slot without a record counts as gone. A gone slot is passed over when it is not paused
        // and is either inactive or already marked in PlayerLeftGame; a paused one is released
        // even when inactive.
        const bool gone = !p || !p->active.load() || p->left.load();
        // Every player in the game hears of it once, paused or not: one who left is no winner.
        if (!gone || (!GameEvents.PlayerPaused[i] &&
                      (!GameEvents.PlayerSlotActive[i] || GameEvents.PlayerLeftGame[i])))
            continue;
        GameEvents.PlayerPaused[i] = 0;
        QueuePauseEvent(i, 0, 1);
    }
}

void HandleSlotLeft(int slot) {
    if (!ClientSlot(slot)) return;
    DropSlot(slot);
    GameEvents.PlayerPaused[slot] = 0;
    QueuePauseEvent(slot, 0, 1);
}

void ServicePlayerLeft() {
    // The flag is taken and cleared in one step before the work, so a departure reported while
    // HandlePlayerLeft runs sets it again and is seen on the next call.
    if (NetMessages.PlayerLeftPending.exchange(0)) HandlePlayerLeft();
}

void ClearNetStatus() {
    std::lock_guard<std::mutex> g(StatusLock);
    NetMessages.StatusPending.fill(0);
    NetMessages.MissedStatusReplies.fill(0);
}

void ClearNetSlotTables() {
    NetMessages.RemotePlayers.fill(nullptr);
    GameEvents.PlayerSlotActive.fill(0);
    NetMessages.PlayerLeftPending = 0;
    ClearNetStatus();
}

void ResetGameMessagesState() {
    std::lock_guard<std::mutex> g(StatusLock);
    NetMessages = GameMessagesState{};
}
