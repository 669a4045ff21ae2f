/*
 * Turns queries, responses and channel messages into bytes and back. Encoders append their fields
 * to a Writer, and the matching decoder takes them in the same order, so a change to one side
 * needs the same change to the other. All decoders but DecodeData go through a Reader whose
 * failure flag sticks, which lets them read the fields in a row and test the outcome at the end. A
 * decoder that returns false may already have filled part of its output, so callers must drop that
 * output.
 */
#include "sys/net_wire.h"

#include <cstring>

namespace sys::wire {

namespace {

// The two marks differ in their last byte alone, which is enough to keep a query from being
// decoded as a response.
constexpr uint8_t kQueryMagic[4] = {'Q', 'F', '2', 'Q'};
constexpr uint8_t kResponseMagic[4] = {'Q', 'F', '2', 'R'};

class Writer {
public:
    std::vector<uint8_t> out;
    void U8(uint8_t v) { out.push_back(v); }
    // Shifts put the low byte first whatever the machine's own order: 0x1234 goes out as 34 12.
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Bytes(const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }
    void Guid(const NetGuid& g) { Bytes(g.bytes.data(), g.bytes.size()); }
    // Texts longer than kNetNameMax are cut.
    void Text(const std::u16string& s) {
        const size_t n = s.size() < static_cast<size_t>(kNetNameMax) ? s.size() : kNetNameMax;
        U16(static_cast<uint16_t>(n));
        for (size_t i = 0; i < n; ++i) U16(static_cast<uint16_t>(s[i]));
    }
    // Data beyond max is cut without notice. The length takes one byte, so max must not be above
    // 255.
    void Blob(const std::vector<uint8_t>& b, size_t max) {
        const size_t n = b.size() < max ? b.size() : max;
        U8(static_cast<uint8_t>(n));
        Bytes(b.data(), n);
    }
};

// Reads from bytes it does not own, which must outlive it. After the first short read ok stays
// false, later numbers read as 0 and the position stops moving.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok = true;
    // Compares with what is left instead of adding k to the position, so a huge k cannot overflow.
    // pos_ never passes n_, so the subtraction cannot wrap.
    bool Need(size_t k) {
        if (!ok || n_ - pos_ < k) ok = false;
        return ok;
    }
    uint8_t U8() { return Need(1) ? p_[pos_++] : 0; }
    uint16_t U16() {
        if (!Need(2)) return 0;
        const uint16_t v = static_cast<uint16_t>(p_[pos_] | p_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        // Two statements fix the order of the reads; inside one expression the compiler could take
        // the high half first.
        const uint32_t lo = U16();
        const uint32_t hi = U16();
        return lo | hi << 16;
    }
    void Guid(NetGuid& g) {
        if (!Need(g.bytes.size())) return;
        std::memcpy(g.bytes.data(), p_ + pos_, g.bytes.size());
        pos_ += g.bytes.size();
    }
    void Text(std::u16string& s) {
        const size_t n = U16();
        // The count is in 16-bit units, hence 2 * n bytes. It is checked before the resize, so a
        // false count cannot cause a large allocation. Unlike the Writer, which cuts, this refuses
        // a text that is too long.
        if (n > static_cast<size_t>(kNetNameMax) || !Need(2 * n)) {
            ok = false;
            return;
        }
        s.resize(n);
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(U16());
    }
    void Blob(std::vector<uint8_t>& b, size_t max) {
        const size_t n = U8();
        if (n > max || !Need(n)) {
            ok = false;
            return;
        }
        b.assign(p_ + pos_, p_ + pos_ + n);
        pos_ += n;
    }
    // Bytes left over after the last field make a message invalid, just as missing ones do.
    bool AtEnd() const { return ok && pos_ == n_; }
    size_t Position() const { return pos_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

bool Magic(const uint8_t* data, size_t size, const uint8_t (&magic)[4]) {
    return size >= 4 && std::memcmp(data, magic, 4) == 0;
}

Writer Start(MsgType t) {
    Writer w;
    w.U8(static_cast<uint8_t>(t));
    return w;
}

// A read from an empty message gives 0, so r.ok is tested as well as the type.
bool StartRead(Reader& r, MsgType t) {
    return r.U8() == static_cast<uint8_t>(t) && r.ok;
}

}  // namespace

std::vector<uint8_t> EncodeQuery(const Query& q) {
    Writer w;
    w.Bytes(kQueryMagic, 4);
    w.U8(kVersion);
    w.Guid(q.application);
    w.U32(q.queryId);
    w.U32(q.timeMs);
    std::vector<uint8_t> user = q.userData;
    w.Blob(user, kNetEnumUserDataMax);
    // Pads with zeros to the fixed length that DecodeQuery insists on.
    w.out.resize(kQueryBytes, 0);
    return w.out;
}

bool DecodeQuery(const uint8_t* data, size_t size, Query& q) {
    if (size != kQueryBytes || !Magic(data, size, kQueryMagic)) return false;
    Reader r(data + 4, size - 4);
    if (r.U8() != kVersion) return false;
    r.Guid(q.application);
    q.queryId = r.U32();
    q.timeMs = r.U32();
    r.Blob(q.userData, kNetEnumUserDataMax);
    // Tests ok and not AtEnd(), because the zero padding normally follows the user data.
    return r.ok;
}

std::vector<uint8_t> EncodeResponse(const Response& resp) {
    Writer w;
    w.Bytes(kResponseMagic, 4);
    w.U8(kVersion);
    w.U32(resp.queryId);
    w.U32(resp.timeMs);
    w.U16(resp.port);
    w.U32(resp.desc.flags);
    w.Guid(resp.desc.instance);
    w.Guid(resp.desc.application);
    w.U32(resp.desc.maxPlayers);
    w.U32(resp.desc.currentPlayers);
    w.Text(resp.desc.sessionName);
    return w.out;
}

bool DecodeResponse(const uint8_t* data, size_t size, Response& resp) {
    if (size > kQueryBytes || !Magic(data, size, kResponseMagic)) return false;
    Reader r(data + 4, size - 4);
    if (r.U8() != kVersion) return false;
    resp.queryId = r.U32();
    resp.timeMs = r.U32();
    resp.port = r.U16();
    resp.desc.flags = r.U32();
    r.Guid(resp.desc.instance);
    r.Guid(resp.desc.application);
    resp.desc.maxPlayers = r.U32();
    resp.desc.currentPlayers = r.U32();
    r.Text(resp.desc.sessionName);
    // The password is not sent, so one left in a reused resp must not look like part of this
    // answer.
    resp.desc.password.clear();
    return r.AtEnd() && resp.desc.maxPlayers <= kNetMaxPlayers &&
           resp.desc.currentPlayers <= kNetMaxPlayers && resp.port != 0;
}

// Looks at the first four bytes alone. A datagram accepted here can still fail decoding on its
// size, version or fields.
bool LooksLikeOurs(const uint8_t* data, size_t size) {
    return Magic(data, size, kQueryMagic) || Magic(data, size, kResponseMagic);
}

uint8_t TypeOf(const uint8_t* data, size_t size) {
    return size == 0 ? 0 : data[0];
}

std::vector<uint8_t> EncodeConnectRequest(const ConnectRequest& m) {
    Writer w = Start(MsgType::ConnectRequest);
    w.Guid(m.application);
    w.Guid(m.instance);
    w.Text(m.password);
    w.Text(m.name);
    w.Blob(m.data, kNetConnectDataBytes);
    return w.out;
}

bool DecodeConnectRequest(const uint8_t* data, size_t size, ConnectRequest& m) {
    Reader r(data, size);
    if (!StartRead(r, MsgType::ConnectRequest)) return false;
    r.Guid(m.application);
    r.Guid(m.instance);
    r.Text(m.password);
    r.Text(m.name);
    r.Blob(m.data, kNetConnectDataBytes);
    return r.AtEnd();
}

std::vector<uint8_t> EncodeConnectAccept(const ConnectAccept& m) {
    Writer w = Start(MsgType::ConnectAccept);
    w.U32(m.player);
    w.U32(m.server);
    w.Text(m.serverName);
    w.Blob(m.reply, kNetConnectDataBytes);
    return w.out;
}

bool DecodeConnectAccept(const uint8_t* data, size_t size, ConnectAccept& m) {
    Reader r(data, size);
    if (!StartRead(r, MsgType::ConnectAccept)) return false;
    m.player = r.U32();
    m.server = r.U32();
    r.Text(m.serverName);
    r.Blob(m.reply, kNetConnectDataBytes);
    // Id 0 is refused for both players, even when the message is otherwise complete.
    return r.AtEnd() && m.player != 0 && m.server != 0;
}

std::vector<uint8_t> EncodeRefuse(NetResult result) {
    Writer w = Start(MsgType::ConnectRefuse);
    w.U32(static_cast<uint32_t>(result));
    return w.out;
}

namespace {
// Only the refusals a host sends; anything else from a peer reads as a plain refusal.
NetResult RefusalFromWire(uint32_t v) {
    // Going through int32_t restores the sign of a negative code: 0xFFFFFFFF becomes -1.
    switch (static_cast<NetResult>(static_cast<int32_t>(v))) {
        case NetResult::SessionFull:
            return NetResult::SessionFull;
        case NetResult::InvalidPassword:
            return NetResult::InvalidPassword;
        default:
            return NetResult::HostRejected;
    }
}
}  // namespace

bool DecodeRefuse(const uint8_t* data, size_t size, NetResult& result) {
    Reader r(data, size);
    if (!StartRead(r, MsgType::ConnectRefuse)) return false;
    result = RefusalFromWire(r.U32());
    return r.AtEnd();
}

std::vector<uint8_t> EncodeConnectAck() {
    return Start(MsgType::ConnectAck).out;
}

// Does not check the size: DecodeData refuses a payload above kNetMaxMessageBytes, so callers must
// stay within it.
std::vector<uint8_t> EncodeData(const void* data, size_t size) {
    Writer w = Start(MsgType::Data);
    w.Bytes(static_cast<const uint8_t*>(data), size);
    return w.out;
}

bool DecodeData(const uint8_t* data, size_t size, const uint8_t*& payload, size_t& payloadSize) {
    // An empty message has type 0 and fails here, so size - 1 below cannot wrap.
    if (TypeOf(data, size) != static_cast<uint8_t>(MsgType::Data)) return false;
    if (size - 1 > static_cast<size_t>(kNetMaxMessageBytes)) return false;
    // The payload points into data and is not copied, so it lasts only as long as that buffer. A
    // message of 5 bytes gives a payload of 4; one of a single byte gives an empty payload.
    payload = data + 1;
    payloadSize = size - 1;
    return true;
}

std::vector<uint8_t> EncodeTerminate(const Terminate& m) {
    Writer w = Start(MsgType::Terminate);
    w.U32(static_cast<uint32_t>(m.result));
    w.Blob(m.data, kNetTerminateDataMax);
    return w.out;
}

bool DecodeTerminate(const uint8_t* data, size_t size, Terminate& m) {
    Reader r(data, size);
    if (!StartRead(r, MsgType::Terminate)) return false;
    const auto v = static_cast<NetResult>(static_cast<int32_t>(r.U32()));
    // A peer can report only HostTerminated; every other code is taken as a lost connection.
    m.result = v == NetResult::HostTerminated ? v : NetResult::ConnectionLost;
    r.Blob(m.data, kNetTerminateDataMax);
    return r.AtEnd();
}

std::vector<uint8_t> EncodeClientInfo(const std::u16string& name) {
    Writer w = Start(MsgType::ClientInfo);
    w.Text(name);
    return w.out;
}

bool DecodeClientInfo(const uint8_t* data, size_t size, std::u16string& name) {
    Reader r(data, size);
    if (!StartRead(r, MsgType::ClientInfo)) return false;
    r.Text(name);
    return r.AtEnd();
}

}  // namespace sys::wire
