// The input is one LobbyMessage from the lobby server: through HandlePing, ChatLobbyHandler and
// ProbeWatchHandler, repeated as a flooding server would send it (the first byte's low seven
// bits and one: that many times; its high bit: the probe watch hears it as a key -1 query),
// with a probe session on the null network (its enumerations go nowhere) and the lobby's
// dialog on the model-only back end. The probes stay within the cap, only URLs the lobby
// accepts are enumerated, and the dialog keeps its bounds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/dialog_testing.h"
#include "frontend/dialog_manager.h"
#include "fuzz_support.h"
#include "net/chat_lobby.h"
#include "net/hosted_game_listing.h"
#include "net/lobby_message.h"
#include "net/session.h"
#include "net/session_testing.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"
#include "sys/net.h"
#include "sys/net_manual.h"

namespace {

constexpr uint16_t kPort = 32100;
NetSession Probe;
NetSession Lobby;

int DropSend(NetSession&, int, const void*, NetPlayer*, void*, uint32_t, int) {
    return 0;
}

void Start() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::Setup();
    sys::SetNetBackend(sys::Backend::Null);
    sys::NetConfig c;
    c.defaultPort = kPort;
    sys::NetSetConfig(c);
    if (DP_Create(Probe, false, kNetGameSessionKey, 1, u"Probe", 0, 0) != 0) __builtin_trap();
    SetNetSendOverride(DropSend);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (size < 1 || size > 4096) return 0;
    ResetDialogManagerState();
    sys::SetDialogBackend(sys::Backend::Null);
    if (Dialogs.ShowInternetChat("Lobby") != 0) __builtin_trap();
    ResetChatLobbyState();
    ResetHostedGameListingState();
    NetPlayer server;
    server.active = 1;
    Lobby.state = 1;
    Lobby.players.store(&server);
    Lobby.user = reinterpret_cast<void*>(static_cast<intptr_t>(DialogInternetChat));
    Lobby.probe = &Probe;
    const int repeat = 1 + (data[0] & 0x7F);
    const int watchEvent = (data[0] & 0x80) ? NetEventProbeQuery : NetEventReceive;
    const std::vector<uint8_t> message(data + 1, data + size);
    const int n = static_cast<int>(message.size());
    for (int i = 0; i < repeat; ++i) {
        if (!HandlePing(NetEventReceive, n, message.data(), &server, &Lobby))
            ChatLobbyHandler(NetEventReceive, n, message.data(), &server, &Lobby);
        ProbeWatchHandler(watchEvent, n, message.data(), &server, &Lobby);
    }
    const size_t probes = EnumRequestsOf(Probe).size();
    if (probes > static_cast<size_t>(kLobbyProbeCap)) __builtin_trap();
    LobbyMessage m;
    const bool probeMessage = DecodeLobbyMessage(message.data(), n, &m) && m.type == LM_PROBE_HOST;
    if (probes > 0 && !(probeMessage && LobbyProbeUrlAccepted(m.text.data()))) __builtin_trap();
    sys::DialogApplyPosts();
    const DialogHandle d = Dialogs.windows[DialogInternetChat];
    if (sys::DialogItemCount(d, kChatList) > kChatListLines) __builtin_trap();
    for (const DialogTestRow& row : DialogTestRows(DialogInternetChat, kUserListView))
        if (row.columns[0].size() > kLobbyUserNameChars) __builtin_trap();
    for (int i = 0; i < sys::DialogItemCount(d, kChatList); ++i)
        if (sys::DialogItemText(d, kChatList, i).size() >
            static_cast<size_t>(kLobbyMessageTextChars))
            __builtin_trap();
    // The probes cancelled and their completions delivered, for the next input.
    FreeEnumRequests(Probe);
    sys::NetNullPump();
    Lobby.players.store(nullptr);
    Lobby.probe = nullptr;
    ResetDialogManagerState();
    return 0;
}
