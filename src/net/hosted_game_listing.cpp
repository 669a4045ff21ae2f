/*
 * Runs the listing of a game as a step machine called once per frame. A host sends LM_LIST_GAME on
 * the lobby session and then waits for a query that arrives on the game session; a client only
 * reports that it joined. The two threads meet in one atomic flag, which ProbeWatchHandler sets
 * and the wait step polls. Failures go through the withdraw step, and every end leaves -1 in step,
 * at which a further call does nothing.
 */
#include "net/hosted_game_listing.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "frontend/string_ids.h"
#include "net/connect_flow.h"
#include "net/lobby_message.h"
#include "net/session.h"

namespace {

enum ListingStep : int { kList = 0, kWaitProbe = 1, kWithdraw = 2, kWaitMessage = 3 };

// The data of the server's query: its key, -1.
constexpr uint8_t kProbeKeyBytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};

// Set by the handler on the network thread.
std::atomic<uint8_t> Probed{0};
uint32_t WaitStartMs = 0;

int End(int* step, int result) {
    *step = -1;
    return result;
}

bool Open(int slot) {
    return DialogExists(Dialogs.windows[slot]);
}

}  // namespace

int ListHostedGame(NetSession& lobby, NetSession& game, int* step) {
    switch (*step) {
        case kList: {
            ResetHostedGameListingState();
            // The flag is cleared and the handler set before the request goes out, so a probe that
            // follows at once is neither missed nor wiped.
            DP_SetHandler(game, ProbeWatchHandler);
            if (!game.host) {
                WaitStartMs = NetNowMs();
                if (SendLobbyMessage(lobby, MakeLobbyMessage(LM_JOINED_GAME, ""), nullptr) == 0)
                    return End(step, kListingDone);
                *step = kWithdraw;
                return 0;
            }
            const bool sent =
                SendLobbyMessage(lobby, MakeLobbyMessage(LM_LIST_GAME, ""), nullptr) == 0;
            // If the request went out but the dialog did not open, the game may already be listed,
            // so this also leads to kWithdraw.
            const bool shown =
                sent && Dialogs.ShowConnecting(LanguageString(kStringWaitForHost)) == 0;
            if (sent && shown) {
                WaitStartMs = NetNowMs();
                *step = kWaitProbe;
            } else {
                *step = kWithdraw;
            }
            return 0;
        }
        case kWaitProbe: {
            // A closed dialog ends the wait just as the 8000 ms limit does.
            const bool waiting =
                Open(DialogConnecting) && !Probed.load() &&
                NetNowMs() - WaitStartMs < static_cast<uint32_t>(kListingProbeWaitMs);
            if (waiting) return 0;
            Dialogs.Destroy(DialogConnecting);
            DP_SetHandler(game, nullptr);
            // The flag is read again here: a probe that arrived while the wait was ending still
            // counts as success.
            if (Probed.load()) return End(step, kListingDone);
            *step = kWithdraw;
            return 0;
        }
        case kWithdraw:
            UnlistHostedGame(lobby, game);
            DP_SetHandler(game, nullptr);
            // A message that never opened is not waited for.
            if (Dialogs.ShowMessage(LanguageString(kStringConnectionFailed),
                                    LanguageString(kStringUnreachable)) != 0)
                return End(step, kListingUnreachable);
            *step = kWaitMessage;
            return 0;
        case kWaitMessage:
            if (Dialogs.GetMessageResult() == 0 && Open(DialogMessage)) return 0;
            return End(step, kListingUnreachable);
        default:
            return 0;
    }
}

void UnlistHostedGame(NetSession& lobby, NetSession& game) {
    if (game.host) SendLobbyMessage(lobby, MakeLobbyMessage(LM_UNLIST_GAME, ""), nullptr);
}

int ProbeWatchHandler(int event, int size, const void* data, NetPlayer* player, NetSession* s) {
    if (HandlePing(event, size, data, player, s)) return 0;
    // Only a query of exactly four 0xFF bytes counts; a longer or shorter one is ignored.
    if (event == NetEventProbeQuery && size == static_cast<int>(sizeof kProbeKeyBytes) && data &&
        std::memcmp(data, kProbeKeyBytes, sizeof kProbeKeyBytes) == 0)
        Probed = 1;
    return 0;
}

void ResetHostedGameListingState() {
    Probed = 0;
    WaitStartMs = 0;
}
