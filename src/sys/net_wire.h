// The transport's own datagrams (host queries and responses) and the messages of its reliable
// channel, little-endian. Every decoder takes outside bytes and checks each size first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/net.h"

namespace sys::wire {

// A query is always this long (zero-padded), and no response is longer: a host never sends
// more bytes than it received.
constexpr size_t kQueryBytes = 600;
constexpr uint8_t kVersion = 1;

struct Query {
    NetGuid application;
    uint32_t queryId = 0;
    uint32_t timeMs = 0;
    std::vector<uint8_t> userData;  // at most kNetEnumUserDataMax
};

struct Response {
    uint32_t queryId = 0;
    uint32_t timeMs = 0;  // the query's, echoed
    uint16_t port = 0;
    NetAppDesc desc;  // without the password
};

std::vector<uint8_t> EncodeQuery(const Query& q);
bool DecodeQuery(const uint8_t* data, size_t size, Query& q);
std::vector<uint8_t> EncodeResponse(const Response& r);
bool DecodeResponse(const uint8_t* data, size_t size, Response& r);
// Whether a datagram starts like one of ours (the rest goes to ENet).
bool LooksLikeOurs(const uint8_t* data, size_t size);

enum class MsgType : uint8_t {
    ConnectRequest = 1,
    ConnectAccept = 2,
    ConnectRefuse = 3,
    ConnectAck = 4,
    Data = 5,
    Terminate = 6,
    ClientInfo = 7,
};

struct ConnectRequest {
    NetGuid application;
    NetGuid instance;
    std::u16string password;
    std::u16string name;
    std::vector<uint8_t> data;  // at most kNetConnectDataBytes
};

struct ConnectAccept {
    NetPlayerId player = 0;  // the client's id
    NetPlayerId server = 0;  // the host's own player
    std::u16string serverName;
    std::vector<uint8_t> reply;  // at most kNetConnectDataBytes
};

struct Terminate {
    NetResult result = NetResult::HostTerminated;
    std::vector<uint8_t> data;  // at most kNetTerminateDataMax
};

// The type of a message, or 0 for an empty one.
uint8_t TypeOf(const uint8_t* data, size_t size);

std::vector<uint8_t> EncodeConnectRequest(const ConnectRequest& m);
bool DecodeConnectRequest(const uint8_t* data, size_t size, ConnectRequest& m);
std::vector<uint8_t> EncodeConnectAccept(const ConnectAccept& m);
bool DecodeConnectAccept(const uint8_t* data, size_t size, ConnectAccept& m);
std::vector<uint8_t> EncodeRefuse(NetResult result);
bool DecodeRefuse(const uint8_t* data, size_t size, NetResult& result);
std::vector<uint8_t> EncodeConnectAck();
std::vector<uint8_t> EncodeData(const void* data, size_t size);
// The payload of a Data message.
bool DecodeData(const uint8_t* data, size_t size, const uint8_t*& payload, size_t& payloadSize);
std::vector<uint8_t> EncodeTerminate(const Terminate& m);
bool DecodeTerminate(const uint8_t* data, size_t size, Terminate& m);
std::vector<uint8_t> EncodeClientInfo(const std::u16string& name);
bool DecodeClientInfo(const uint8_t* data, size_t size, std::u16string& name);

}  // namespace sys::wire
