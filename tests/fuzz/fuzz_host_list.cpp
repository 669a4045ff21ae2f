// The input is an enumeration response as a host sends it. It goes into a client's host list
// through AddHostEntry and from there into the search dialog's rows (FillHostListView); the
// first byte picks the wire reader or a description made straight from the bytes (any name
// length, any player counts and flags).
#include <algorithm>
#include <string>

#include "frontend/dialog_manager.h"
#include "fuzz_support.h"
#include "net/connect_flow.h"
#include "net/session.h"
#include "net/session_handler.h"
#include "sys/dialog_manual.h"
#include "sys/net_wire.h"

namespace {

NetSession Client;

uint32_t Word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool DescFromBytes(const uint8_t* data, size_t size, sys::NetAppDesc& d, sys::NetAddress& sender,
                   uint32_t& latency) {
    constexpr size_t kHead = 16;
    if (size < kHead) return false;
    d.flags = Word(data);
    d.currentPlayers = Word(data + 4);
    d.maxPlayers = Word(data + 8);
    latency = Word(data + 12);
    d.instance.bytes[0] = data[0];
    const size_t hostBytes = std::min<size_t>(data[12] % 32, size - kHead);
    sender.host.assign(reinterpret_cast<const char*>(data + kHead), hostBytes);
    sender.port = static_cast<uint16_t>(Word(data + 8));
    for (size_t i = kHead + hostBytes; i + 1 < size; i += 2)
        d.sessionName.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size < 1 || size > 4096) return 0;
    sys::wire::Response response;
    sys::NetMsg m;
    if (data[0] == 0) {
        if (!sys::wire::DecodeResponse(data + 1, size - 1, response)) return 0;
        m.sender = sys::NetAddress{"127.0.0.1", response.port};
        m.latencyMs = response.timeMs;
    } else if (!DescFromBytes(data + 1, size - 1, response.desc, m.sender, m.latencyMs)) {
        return 0;
    }
    m.desc = &response.desc;
    ResetDialogManagerState();
    sys::SetDialogBackend(sys::Backend::Null);
    if (Dialogs.ShowSearchHost("S", "") != 0) __builtin_trap();
    const ListView list{Dialogs.windows[DialogSearchHost], kGameListView};
    // Twice: the second response updates the first entry.
    AddHostEntry(Client, Client.hosts, m);
    NetHostEntry* entry = AddHostEntry(Client, Client.hosts, m);
    const int listed = FillHostListView(&list, Client, Client.hosts);
    if (listed != (entry ? 1 : 0) || ListRowCount(list.dialog, list.control) != listed)
        __builtin_trap();
    if (listed && GetListViewItemData(list, 0) != entry) __builtin_trap();
    if (FillHostListView(nullptr, Client, Client.hosts) != listed) __builtin_trap();
    ExpireHosts(Client, Client.hosts, 0);
    FreeHostList(Client, Client.hosts);
    Dialogs.Destroy(DialogSearchHost);
    return 0;
}
