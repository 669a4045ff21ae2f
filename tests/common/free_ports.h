// A range of UDP ports free on this machine right now, for tests that run in parallel with
// others on real sockets.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>

namespace testports {

// The base of count consecutive ports, drawn at random so that parallel tests keep apart; 0
// when none was found.
inline uint16_t FreePortBase(int count) {
    std::random_device source;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto base = static_cast<uint16_t>(20000 + source() % 30000);
        bool free = true;
        for (int i = 0; i < count && free; ++i) {
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(base + i));
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(s);
        }
        if (free) return base;
    }
    return 0;
}

}  // namespace testports
