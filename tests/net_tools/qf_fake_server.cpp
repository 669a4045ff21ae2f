// The fake lobby and high-score servers as a program, for the end-to-end tests and for trying
// the internet menu by hand (test code, never part of the game):
//   qf_fake_server --kind lobby|hiscore --port N [--scenario NAME] [--timeout-ms N]
//                  [--name value]...
// It hosts on 127.0.0.1 port N (outside the game's ports), prints what it does ("fake
// listening N", "fake received TYPE size N", ...) and ends by itself after the time-out
// (60 s unless given). QF_NET_PORT names the game ports the lobby probes, as for the game.
// Exit codes: 0 done, 1 bad arguments, 2 the kind is not built, 3 the port could not be used.
#include <cstdio>
#include <string>

#include "net/fakes/fake_hiscore_server.h"
#include "net/fakes/fake_lobby_server.h"
#include "net/session.h"
#include "sys/backend.h"

int main(int argc, char** argv) {
    fakes::FakeServerOptions options;
    std::string error;
    if (!fakes::ParseFakeServerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "qf_fake_server: %s\n", error.c_str());
        return 1;
    }
    sys::SetBackend(sys::Backend::Real);
    DP_InitLock();
    const int code = options.kind == "lobby" ? fakes::RunFakeLobbyServer(options)
                                             : fakes::RunFakeHiscoreServer(options);
    DP_DeleteLock();
    return code;
}
