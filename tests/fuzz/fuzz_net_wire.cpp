// The input is one datagram or message as it arrives from the network: every decoder of the
// transport reads it, and whatever decodes must encode and decode to the same value again.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "sys/net.h"
#include "sys/net_wire.h"

namespace {

template <typename T, typename Dec, typename Enc>
void RoundTrip(const uint8_t* data, size_t size, Dec decode, Enc encode) {
    T first;
    if (!decode(data, size, first)) return;
    const std::vector<uint8_t> again = encode(first);
    T second;
    if (!decode(again.data(), again.size(), second)) __builtin_trap();
    if (encode(second) != again) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sys::wire;
    RoundTrip<Query>(data, size, DecodeQuery, EncodeQuery);
    RoundTrip<Response>(data, size, DecodeResponse, EncodeResponse);
    RoundTrip<ConnectRequest>(data, size, DecodeConnectRequest, EncodeConnectRequest);
    RoundTrip<ConnectAccept>(data, size, DecodeConnectAccept, EncodeConnectAccept);
    RoundTrip<Terminate>(data, size, DecodeTerminate, EncodeTerminate);
    RoundTrip<std::u16string>(data, size, DecodeClientInfo, EncodeClientInfo);
    sys::NetResult refusal;
    DecodeRefuse(data, size, refusal);
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    if (DecodeData(data, size, payload, payloadSize) && payload + payloadSize != data + size)
        __builtin_trap();
    LooksLikeOurs(data, size);
    sys::NetAddress a;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (sys::NetAddressFromUrl(text, a)) {
        std::string url;
        if (!sys::NetAddressToUrl(a, url) || url != text) __builtin_trap();
    }
    return 0;
}
