// The input is one received LobbyMessage of the LAN room: through HandlePing and
// GameRoomHandler, as the host (first byte even) or as a client, from a peer in the room (bit 2) or
// not yet, on a session without a transport (sends are dropped), with the room's dialog on the
// model-only back end. On the host every chat line a client causes carries that client's name, one
// not in the room causes none, its list is only the host's own doing and the game never starts
// from a client's word.
#include <cstring>
#include <vector>

#include "common/dialog_testing.h"
#include "frontend/dialog_manager.h"
#include "fuzz_support.h"
#include "net/game_room.h"
#include "net/lobby_message.h"
#include "net/session.h"
#include "net/session_testing.h"
#include "sys/dialog.h"
#include "sys/dialog_manual.h"

namespace {

int DropSend(NetSession&, int, const void*, NetPlayer*, void*, uint32_t, int) {
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size < 1 || size > 4096) return 0;
    SetNetSendOverride(DropSend);
    ResetDialogManagerState();
    sys::SetDialogBackend(sys::Backend::Null);
    if (Dialogs.ShowLocalChat("Room") != 0) __builtin_trap();
    NetSession session;
    NetPlayer peer;
    peer.active = 1;
    // A peer already in the room, or one that has not joined yet.
    peer.joined = (data[0] & 4) ? kNetJoined : 0;
    NetTextToUtf16("Peer", peer.name.data(), peer.name.size());
    session.host = (data[0] & 1) == 0 ? 1 : 0;
    session.state = 1;
    session.players.store(&peer);
    session.user = reinterpret_cast<void*>(static_cast<intptr_t>(DialogLocalChat));
    const int event = (data[0] & 2) ? NetEventPlayerLeft : NetEventReceive;
    // The message from the second byte on, once and then again, as a flood would bring it.
    const std::vector<uint8_t> message(data + 1, data + size);
    for (int i = 0; i < 2; ++i) {
        if (!HandlePing(event, static_cast<int>(message.size()), message.data(), &peer, &session))
            GameRoomHandler(event, static_cast<int>(message.size()), message.data(), &peer,
                            &session);
    }
    sys::DialogApplyPosts();
    const DialogHandle d = Dialogs.windows[DialogLocalChat];
    if (sys::DialogItemCount(d, kChatList) > kChatListLines) __builtin_trap();
    if (session.host) {
        // One that never joined the room causes no line, not even its leaving.
        if (peer.joined.load() != kNetJoined && sys::DialogItemCount(d, kChatList) != 0)
            __builtin_trap();
        for (int i = 0; i < sys::DialogItemCount(d, kChatList); ++i)
            if (std::strncmp(sys::DialogItemText(d, kChatList, i).c_str(), "Peer", 4) != 0)
                __builtin_trap();
        if (session.started.load() != 0) __builtin_trap();
        for (const auto& row : DialogTestRows(DialogLocalChat, kUserListView))
            if (row.columns[0] != "Peer" && !row.columns[0].empty()) __builtin_trap();
    }
    if (strnlen(peer.joinText.data(), peer.joinText.size()) >= peer.joinText.size())
        __builtin_trap();
    session.players.store(nullptr);
    ResetDialogManagerState();
    SetNetSendOverride(nullptr);
    return 0;
}
