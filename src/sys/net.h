// Sessions: host and client endpoints over UDP with reliable ordered messages, host
// enumeration by query datagrams, and exactly one completion per accepted operation.
//
// Real back end: ENet on one network thread per endpoint. The thread waits on its sockets and
// a wake-up descriptor with no lock held, does its ENet work under the endpoint's mutex, then
// calls the handler with no lock held. Every other call (send, destroy, cancel, info, an
// enumeration started from a handler on another endpoint) takes that mutex briefly, so they
// may be made from the main thread or from any handler. Null back end: endpoints on a network
// in memory; nothing moves until a test pumps it (sys/net_manual.h), handlers run on the pumping
// thread and time is the manual clock.
//
// Per link the handler sees, in order: on a host INDICATE_CONNECT, CREATE_PLAYER, RECEIVEs,
// DESTROY_PLAYER; on a client CONNECT_COMPLETE, RECEIVEs, TERMINATE_SESSION. Messages arrive in
// send order with their boundaries. Every accepted send ends with one SEND_COMPLETE, every
// enumeration with one ASYNC_OP_COMPLETE, every connect with one CONNECT_COMPLETE; a refused
// call raises none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

constexpr int kNetMaxMessageBytes = 64 * 1024;
constexpr int kNetConnectDataBytes = 32;
constexpr int kNetEnumUserDataMax = 16;
constexpr int kNetTerminateDataMax = 16;
// Session, player and server names and the password, in UTF-16 units.
constexpr int kNetNameMax = 255;
constexpr int kNetUrlMax = 255;
constexpr int kNetHostTextMax = 255;
constexpr uint16_t kNetDefaultPort = 28960;
// A host that finds its port taken tries this many ports in all; enumeration asks them all.
constexpr int kNetPortRange = 8;
constexpr int kNetDefaultTimeoutMs = 10000;
constexpr int kNetDefaultEnumRetryMs = 1000;
constexpr uint32_t kNetMaxPlayers = 255;

enum class NetResult : int32_t {
    Ok = 0,
    Failed = -1,
    TimedOut = -2,
    ConnectionLost = -3,
    Cancelled = -4,
    HostRejected = -5,
    SessionFull = -6,
    InvalidPassword = -7,
    HostTerminated = -8,
    InvalidArgument = -9,
    Addressing = -10,
    PortTaken = -11,
    NotConnected = -12,
    TooLarge = -13,
    WrongRole = -14,
};

enum class NetMsgId {
    EnumHostsQuery,
    EnumHostsResponse,
    AsyncOpComplete,
    SendComplete,
    ReturnBuffer,
    IndicateConnect,
    CreatePlayer,
    DestroyPlayer,
    ClientInfo,
    ConnectComplete,
    Receive,
    TerminateSession,
};

enum class NetRole { Host, Client };

using NetHandle = uint32_t;    // 0 is no handle
using NetPlayerId = uint32_t;  // 0 is no player

struct NetGuid {
    std::array<uint8_t, 16> bytes{};
    bool operator==(const NetGuid&) const = default;
};

// An IPv4 host as text (dotted or a name) and a port; 0 means no port.
struct NetAddress {
    std::string host;
    uint16_t port = 0;
};

// "qf2:/hostname=<host>;port=<n>" (the port part optional), at most kNetUrlMax characters.
// False when the address cannot be written in that form.
bool NetAddressToUrl(const NetAddress& address, std::string& url);
// The strict reader of that form: false for anything else.
bool NetAddressFromUrl(const std::string& url, NetAddress& address);
// Host text rule shared by every reader: 1..kNetHostTextMax of letters, digits, '.', '-'.
bool NetHostTextValid(const std::string& host);

constexpr uint32_t kNetFlagClientServer = 0x1;
constexpr uint32_t kNetFlagPasswordRequired = 0x2;

struct NetAppDesc {
    uint32_t flags = kNetFlagClientServer;
    NetGuid instance;  // drawn by each NetHost call
    NetGuid application;
    uint32_t maxPlayers = 0;
    uint32_t currentPlayers = 0;
    std::u16string sessionName;
    std::u16string password;  // read by NetHost and NetConnect only; never sent in a response
};

struct NetConnectionInfo {
    uint32_t roundTripMs = 0;
};

// What one handler call is about. Pointers are valid only during the call.
struct NetMsg {
    NetHandle handle = 0;              // completions, responses, CONNECT_COMPLETE
    void* context = nullptr;           // the send's or operation's context
    NetResult result = NetResult::Ok;  // completions, CONNECT_COMPLETE, TERMINATE_SESSION
    NetPlayerId player = 0;            // player messages, RECEIVE (the sender)
    void* playerContext = nullptr;     // set by the handler in CREATE_PLAYER; carried later
    bool local = false;                // CREATE_PLAYER of the host's own player
    const uint8_t* data = nullptr;     // RECEIVE, query user data, connect data, reply data,
    size_t size = 0;                   // terminate data
    const char16_t* name = nullptr;    // player name, client name, server name
    size_t nameLength = 0;
    const NetAppDesc* desc = nullptr;  // ENUM_HOSTS_RESPONSE
    NetAddress sender;                 // ENUM_HOSTS_QUERY, ENUM_HOSTS_RESPONSE
    NetAddress device;                 // ENUM_HOSTS_RESPONSE
    uint32_t latencyMs = 0;            // ENUM_HOSTS_RESPONSE
    void* userContext = nullptr;       // ENUM_HOSTS_RESPONSE: the enumeration's context
    // INDICATE_CONNECT, set by the handler: reply data (copied at once, then RETURN_BUFFER
    // hands replyContext back) and the context of the player about to be created.
    const uint8_t* replyData = nullptr;
    size_t replySize = 0;
    void* replyContext = nullptr;
};

// 0 accepts (or answers, for ENUM_HOSTS_QUERY), -1 refuses.
using NetHandler = int (*)(void* ctx, NetMsgId id, NetMsg* msg);

struct NetConfig {
    uint16_t defaultPort = kNetDefaultPort;
    int connectTimeoutMs = kNetDefaultTimeoutMs;
    int keepAliveTimeoutMs = kNetDefaultTimeoutMs;
    int sendTimeoutMs = kNetDefaultTimeoutMs;
    int enumRetryMs = kNetDefaultEnumRetryMs;
    bool broadcast = false;
    // Sockets bind 127.0.0.1 only, not every interface (the test servers).
    bool loopbackOnly = false;
};
// Read by each endpoint when it is created.
void NetSetConfig(const NetConfig& config);
NetConfig NetGetConfig();

struct NetEndpoint;

// Null when the back end cannot start one (no thread, no socket).
NetEndpoint* NetCreate(NetRole role, NetHandler handler, void* ctx);
// Main thread only, never inside a handler: ends every link and completes what is pending;
// after it returns no handler runs for this endpoint and the pointer is gone.
void NetClose(NetEndpoint* endpoint);

// Host. CREATE_PLAYER of the host's own player is handled before it returns.
NetResult NetHost(NetEndpoint* host, const NetAppDesc& desc, const NetAddress& device);
// The port the host is bound to (0 before NetHost).
uint16_t NetHostPort(NetEndpoint* host);
NetPlayerId NetLocalPlayer(NetEndpoint* endpoint);
NetResult NetSetServerInfo(NetEndpoint* host, const std::u16string& name);
NetResult NetSendTo(NetEndpoint* host, NetPlayerId player, const void* data, size_t size, void* ctx,
                    NetHandle* handle);
// TERMINATE_SESSION(host terminated, data) on the client, DESTROY_PLAYER here.
NetResult NetDestroyClient(NetEndpoint* host, NetPlayerId player, const void* data, size_t size);

// Client. target.host empty: loopback (and broadcast when set) on the default port range; a
// target without a port: that range of that host. count 0 queries until cancelled.
NetResult NetEnumHosts(NetEndpoint* client, const NetGuid& application, const NetAddress& target,
                       const NetAddress& device, const void* userData, size_t userSize, int count,
                       int retryMs, int timeoutMs, void* userContext, NetHandle* handle);
NetResult NetConnect(NetEndpoint* client, const NetAppDesc& desc, const NetAddress& host,
                     const NetAddress& device, const void* connectData, size_t size, void* ctx,
                     NetHandle* handle);
NetResult NetSetClientInfo(NetEndpoint* client, const std::u16string& name);
NetResult NetSend(NetEndpoint* client, const void* data, size_t size, void* ctx, NetHandle* handle);
// The server's name into buffer (at most capacity units with a terminator); the length.
NetResult NetGetServerInfo(NetEndpoint* client, char16_t* buffer, size_t capacity, size_t* length);

// Both. player 0 on a client: the server link.
NetResult NetGetConnectionInfo(NetEndpoint* endpoint, NetPlayerId player, NetConnectionInfo* info);
NetResult NetGetSendQueue(NetEndpoint* endpoint, NetPlayerId player, int* messages, int* bytes);
// Once it returns, an enumeration delivers no further response; its completion follows.
NetResult NetCancel(NetEndpoint* endpoint, NetHandle handle);

// Non-zero random words from the system's source (player ids, instance ids, query ids).
uint32_t NetRandomWord();

}  // namespace sys
