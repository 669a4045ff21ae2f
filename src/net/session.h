// The session layer: one NetSession per network endpoint (GameSession, LobbySession and the
// lobby's probe), its player and found-host lists, and the DP_ operations the game calls.
//
// Threads: the main thread runs every operation here. The message handler
// (net/session_handler) runs on the session's network thread and holds NetLock (DP_Lock) while
// it changes the lists and calls the session callback. The lists are also read by the main
// thread: records are linked by a release store once filled, their active/left flags and the
// links are atomics, and names and times the handler rewrites are written and copied under the
// session's list lock, which is held for the list work only. Records are reused, never freed,
// while the session lives; a host list is freed only after its enumeration ended.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "level/play_state.h"
#include "platform/module_state.h"
#include "sys/net.h"

constexpr int kNetTextSlots = 260;
constexpr int kNetOwnNameMaxChars = 10;
constexpr int kNetPlayerNameSlots = 14;
constexpr int kNetConnectNameMaxChars = kNetPlayerNameSlots - 1;
constexpr int kNetConnectDataSize = sys::kNetConnectDataBytes;
constexpr int kNetHostExpiryMs = 10000;
constexpr int kNetShutdownLimitMs = 12000;
constexpr int kNetEnumTimeoutMs = 10000;
constexpr uint32_t kNetGameSessionKey = 0;
constexpr uint32_t kNetServerSessionKey = 1;
// The lobby server's reachability probe of a hosted game.
constexpr uint32_t kNetProbeKey = 0xFFFFFFFFu;
constexpr int kNetProviderIpx = 2;
constexpr size_t kNetAddressTextMax = 259;

// What every game and front-end message is sent with: guaranteed, never looped back.
constexpr uint32_t kNetSendGuaranteed = 0x08;
constexpr uint32_t kNetSendGuaranteedNoLoopback = 0x28;
constexpr int kNetSendTimeoutMs = 10000;

// {EDE9493E-6AC8-4F15-8D01-8B163200B967}, in its usual byte order.
extern const sys::NetGuid NetApplicationGuid;

// The 32 bytes a client connects with and the host answers with.
struct NetConnectData {
    uint32_t sessionKey = 0;
    std::array<char16_t, kNetPlayerNameSlots> name{};
};
std::array<uint8_t, kNetConnectDataSize> EncodeConnectData(const NetConnectData& d);
NetConnectData DecodeConnectData(const uint8_t* bytes);

struct NetHostEntry {
    sys::NetAppDesc desc;  // with its own copy of the session name
    sys::NetAddress hostAddress;
    sys::NetAddress deviceAddress;
    uint32_t roundTrip = 0;
    uint32_t lastSeen = 0;
    std::atomic<int> valid{0};
    std::atomic<NetHostEntry*> next{nullptr};
};

struct NetPlayer {
    std::atomic<uint8_t> active{0};
    std::atomic<int> left{0};
    sys::NetPlayerId dpnid = 0;
    uint32_t lastReceive = 0;
    uint32_t lastSend = 0;
    std::array<char16_t, kNetPlayerNameSlots> name{};
    std::array<char, kNetTextSlots> joinText{};
    sys::NetHandle sendHandle = 0;
    std::atomic<NetHostEntry*> hosts{nullptr};
    int gameSlot = -1;
    // kNetJoined once its join message arrived (it is in the room), kNetJoinRefused once the
    // host removed it without its joining (written by the handler, read by the room).
    std::atomic<int> joined{0};
    // When the record was made (ms): a peer that never joins is dropped after a while.
    uint32_t createdAt = 0;
    std::atomic<NetPlayer*> next{nullptr};
};

constexpr int kNetJoined = 1;
constexpr int kNetJoinRefused = -1;

// A name the host gave a joiner whose player record is not made yet: it counts as taken
// until then, so two joiners accepted in the same moment never get the same name.
struct NetNameReservation {
    std::array<char16_t, kNetPlayerNameSlots> name{};
    uint32_t since = 0;
    uint8_t used = 0;
};
// Joiners that may be between acceptance and creation at one time.
constexpr int kNetNameReservations = 8;
// A reservation whose player never came (the link was refused or lost) lapses after this.
constexpr int kNetNameReservationMs = 10000;

// One enumeration with a list of its own (the lobby's probe of one hosted game). Linked at the
// head of the session's requests under the list lock, by any thread; unlinked and freed only
// by FreeEnumRequests on the main thread.
struct NetEnumRequest {
    std::atomic<sys::NetHandle> asyncHandle{0};
    std::atomic<NetHostEntry*> hosts{nullptr};
    NetEnumRequest* next = nullptr;
};

struct NetSession;
// (event, size, data, player, session); its result is ignored.
using NetSessionCallback = int (*)(int event, int size, const void* data, NetPlayer* player,
                                   NetSession* session);

enum NetSessionEvent : int {
    NetEventReceive = 0,
    NetEventSessionEnded = 2,
    NetEventPlayerLeft = 3,
    NetEventPlayerJoined = 4,
    NetEventConnected = 5,
    NetEventProbeQuery = 6,
    NetEventHostFound = 7,
};

enum NetEndReason : int {
    NetEndSessionEnded = 1,
    NetEndNotAcknowledged = 1,
    NetEndTooSlow = 3,
    NetEndConnectFailed = 4,
};

struct NetSession {
    std::atomic<uint8_t> initialised{0};
    std::atomic<int> state{-1};
    int playerLimit = 0;
    std::array<char16_t, kNetTextSlots> ownName{};
    std::array<char16_t, kNetTextSlots> sessionName{};
    std::array<char16_t, kNetTextSlots> password{};
    uint8_t host = 0;
    std::atomic<uint8_t> closed{0};
    std::atomic<uint8_t> closing{0};
    std::atomic<sys::NetHandle> asyncHandle{0};
    sys::NetHandle sendHandle = 0;
    sys::NetAppDesc appDesc;
    std::array<char16_t, kNetTextSlots> playerInfoName{};
    sys::NetEndpoint* server = nullptr;
    sys::NetEndpoint* client = nullptr;
    sys::NetAddress hostAddress;
    sys::NetAddress deviceAddress;
    std::atomic<int> pendingSends{0};
    std::atomic<int> pendingAsync{0};
    int provider = 0;
    NetConnectData connectData;
    std::atomic<int> endReason{0};
    std::atomic<NetPlayer*> players{nullptr};
    std::atomic<uint8_t> playersChanged{0};
    std::atomic<NetHostEntry*> hosts{nullptr};
    int hostExpiry = kNetHostExpiryMs;
    std::atomic<uint8_t> hostsChanged{0};
    NetEnumRequest* enumRequests = nullptr;
    std::atomic<NetSessionCallback> callback{nullptr};
    void* user = nullptr;
    uint8_t searching = 0;
    std::array<char, kNetTextSlots> joinText{};
    std::atomic<int> hiscoreReady{0};
    std::atomic<int> started{0};
    uint32_t timestamp = 0;
    NetSession* probe = nullptr;
    // Names given to joiners not yet created (under the list lock).
    std::array<NetNameReservation, kNetNameReservations> nameReservations{};
    // The list lock: taken for list work only, never while sending, calling back or waiting.
    std::mutex listLock;
};

// The two sessions stay globals of their own: each holds its list lock and the network
// thread's atomics, and is opened and closed, never reset by assignment.
extern NetSession GameSession;
extern NetSession LobbySession;

struct SessionRolesState {
    // SinglePlayerFlag: level/play_state.h.
    uint8_t NetIsHost = 0;
    uint8_t NetIsClient = 0;
    int LocalPlayerSlot = -1;
    // The session ended under a running game (set on the network thread).
    SharedValue<uint8_t> NetSessionLost{0};
    // Set once the final results are shown: the session's end no longer ends the game.
    SharedValue<uint8_t> IgnoreSessionLoss{0};
};
extern SessionRolesState SessionRoles;
// No network game on this machine: neither host nor client, no slot, no loss seen or ignored.
void ResetSessionRoles();

// The session layer's clock: milliseconds of sys/timer (the manual clock in tests).
uint32_t NetNowMs();

// Text in the language's code page to UTF-16 and back, always terminated within the slots;
// characters without a mapping become '?'. A character that does not fit whole is left out
// with everything after it, so a double-byte character is never cut in two.
void NetTextToUtf16(const char* text, char16_t* out, size_t slots);
void NetTextFromUtf16(const char16_t* text, char* out, size_t size);
size_t NetStrLength(const char16_t* text, size_t max);
// How many of the text's bytes fit in maxBytes without cutting a character of the language's
// code page; reads no further than maxBytes (the text need not be terminated there).
size_t NetTextFitBytes(const char* text, size_t maxBytes);

// Copy or append within the buffer size, always terminated; a missing text counts as empty.
// The 8-bit ones never cut a character of the language's code page.
void NetStrCopy(char* buffer, const char* text, size_t size);
void NetStrAppend(char* buffer, const char* text, size_t size);
void NetStrCopy(char16_t* buffer, const char16_t* text, size_t size);
void NetStrAppend(char16_t* buffer, const char16_t* text, size_t size);

// Results: 0 success, -1 failure or refusal, -2 no session, no interface or wrong role.
int DP_InitLock();
void DP_DeleteLock();
bool NetLockCreated();
// Reads QF_NET_PORT, QF_NET_TIMEOUT_MS and QF_LAN_BROADCAST into the transport's settings.
void LoadNetConfigFromEnvironment();

int DP_Create(NetSession& session, bool host, uint32_t key, int playerLimit,
              const char16_t* ownName, int provider, uint16_t port);
int DP_Conect(NetSession& session, const char16_t* sessionName, const char16_t* password);
// Sends size bytes to one player (to given) or, with to null, to the server on a client and
// to every active player on a host.
int DP_Send(NetSession& session, int size, const void* data, NetPlayer* to, void* context,
            uint32_t flags, int timeoutMs);
int DestroyClient(NetSession& session, NetPlayer* player, int reason);
// Cancels the operation whose handle owner holds (the session's or a request's).
int DP_StopAsync(NetSession& session, std::atomic<sys::NetHandle>& owner, int flags);
int DP_StopAsync(NetSession& session, sys::NetHandle& owner, int flags);
// Step machine: 0 to continue, 1 when the session has shut down (step then -1).
int DP_Shutdown(NetSession& session, int& step, int waitLimitMs);
void DP_SetHandler(NetSession& session, NetSessionCallback callback);
void DP_SetClosed(NetSession& session, bool closed);
int DP_Lock(NetSession& session, bool enter);
int DP_GetTranferInfo(NetSession& session, sys::NetPlayerId player, sys::NetConnectionInfo* info);
int DP_GetSendStat(NetSession& session, sys::NetPlayerId player, int* messages, int* bytes,
                   int flags);
// 1 until its n-th call, then 0 (and it counts again); shared by every step machine.
int NetThrottle(int n);
void NetThrottleReset();

void FreeHostList(NetSession& session, std::atomic<NetHostEntry*>& list);
void FreePlayerList(NetSession& session);
// Every request is cancelled (its enumeration may still run after it answered) before its
// list and the request go. Main thread.
void FreeEnumRequests(NetSession& session);
// A new request at the head of the session's requests, its enumeration of address (count,
// time-out) started; any thread, a session callback too. 0 started, -1 the enumeration did
// not start (the request stays, without a handle), -2 no request could be made.
int AddEnumRequest(NetSession& session, const char* address, bool isUrl, int count, int timeoutMs);
// The requests now linked, newest first (they stay valid until FreeEnumRequests).
std::vector<NetEnumRequest*> EnumRequestsOf(NetSession& session);
// Returns once no session callback runs any more; one that starts afterwards sees every change
// made before the call (a callback replaced before it is no longer running). Main thread,
// never from a callback.
void DP_WaitForCallbacks();
