// The input drives the session handler on the null network: its first byte picks what the
// rest is (connect data, query user data, a response datagram, terminate data, a message from
// a joined client, or an address text for DP_EnumHosts), and the network is pumped. Afterwards
// the host's players hold names of their own, none of them the host's: however a joiner asked
// to be named or renamed itself.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "net/session.h"
#include "net/session_handler.h"
#include "sys/net.h"
#include "sys/net_manual.h"
#include "sys/net_wire.h"
#include "sys/timer_manual.h"

namespace {

constexpr uint16_t kPort = 32000;
NetSession Host;
NetSession Client;

void Pump(int ms) {
    for (int t = 0; t < ms; t += 10) {
        sys::NetNullPump();
        sys::AdvanceManualClockMs(10);
    }
}

void Start() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::Setup();
    sys::SetNetBackend(sys::Backend::Null);
    sys::ResetManualClock();
    sys::NetConfig c;
    c.defaultPort = kPort;
    sys::NetSetConfig(c);
    DP_Create(Host, true, kNetGameSessionKey, 4, u"Host", 1, 0);
    DP_Conect(Host, u"Room", u"");
    DP_SetClosed(Host, false);
}

// A client joined with these 32 bytes of connect data.
void Join(const std::vector<uint8_t>& connectData) {
    int step = 0;
    while (DP_Shutdown(Client, step, 0) == 0) {
    }
    DP_Create(Client, false, kNetGameSessionKey, 1, u"Joe", 1, 0);
    Client.appDesc.application = NetApplicationGuid;
    Client.appDesc.instance = Host.appDesc.instance;
    Client.hostAddress = sys::NetAddress{"127.0.0.1", kPort};
    DP_EnumHosts(Client, "", false, 1, Client.hosts, Client.asyncHandle, 50);
    Pump(100);
    if (NetHostEntry* e = Client.hosts.load()) Client.appDesc = e->desc;
    FreeHostList(Client, Client.hosts);
    if (!connectData.empty()) {
        uint8_t bytes[kNetConnectDataSize] = {};
        for (size_t i = 0; i < connectData.size() && i < sizeof bytes; ++i)
            bytes[i] = connectData[i];
        Client.connectData = DecodeConnectData(bytes);
    }
    DP_Conect(Client, nullptr, u"");
    Pump(50);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 6;
    const std::vector<uint8_t> rest(data + 1, data + size);
    switch (mode) {
        case 0:
            Join(rest);
            break;
        case 1: {
            sys::wire::Query q;
            q.application = NetApplicationGuid;
            q.userData.assign(rest.begin(),
                              rest.begin() + static_cast<long>(std::min<size_t>(
                                                 rest.size(), sys::kNetEnumUserDataMax)));
            sys::NetNullInjectDatagram(kPort, 40000, sys::wire::EncodeQuery(q));
            break;
        }
        case 2: {
            // A host named by the input: its responses carry the name to AddHostEntry.
            std::u16string name;
            for (size_t i = 0; i + 1 < rest.size(); i += 2)
                name += static_cast<char16_t>(rest[i] | rest[i + 1] << 8);
            int step = 0;
            while (DP_Shutdown(Host, step, 0) == 0) {
            }
            DP_Create(Host, true, kNetGameSessionKey, 4, u"Host", 1, 0);
            DP_Conect(Host, name.c_str(), u"");
            DP_SetClosed(Host, false);
            Join({});
            ExpireHosts(Client, Client.hosts, 0);
            break;
        }
        case 3: {
            if (!Client.initialised || Client.state != 1) Join({});
            sys::wire::Terminate t;
            t.data.assign(rest.begin(),
                          rest.begin() + static_cast<long>(std::min<size_t>(
                                             rest.size(), sys::kNetTerminateDataMax)));
            if (Client.client)
                sys::NetNullInjectMessage(Client.client, 0, sys::wire::EncodeTerminate(t));
            break;
        }
        case 4:
            if (!Client.initialised || Client.state != 1) Join({});
            if (NetPlayer* p = Host.players.load())
                sys::NetNullInjectMessage(Host.server, p->dpnid, rest);
            if (Client.client) sys::NetNullInjectMessage(Client.client, 0, rest);
            break;
        case 5: {
            if (!Client.initialised) Join({});
            const std::string text(rest.begin(), rest.end());
            if (DP_EnumHosts(Client, text.c_str(), (data[0] & 0x80) != 0, 1, Client.hosts,
                             Client.asyncHandle, 20) == 0)
                DP_StopAsync(Client, Client.asyncHandle, 0);
            break;
        }
    }
    Pump(30);
    std::vector<std::u16string> names{u"Host"};
    for (NetPlayer* p = Host.players.load(); p; p = p->next.load()) {
        if (!p->active.load()) continue;
        const std::u16string name(p->name.data(), NetStrLength(p->name.data(), p->name.size()));
        for (const std::u16string& n : names)
            if (n == name) __builtin_trap();
        names.push_back(name);
    }
    return 0;
}
