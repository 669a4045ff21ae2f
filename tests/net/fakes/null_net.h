// The null network and the manual clock for an in-process test against a fake server: the
// network moves only in Pump, one frame at a time, with the test's own per-frame work.
#pragma once

#include <cstdint>
#include <functional>

#include "net/session.h"

namespace fakes {

constexpr int kNullFrameMs = 5;

// Null sys/net with its default ports at portBase, the manual clock at 0, the null dialogs;
// everything back to the process's choice when it goes.
class NullNet {
public:
    explicit NullNet(uint16_t portBase);
    ~NullNet();
    NullNet(const NullNet&) = delete;
    NullNet& operator=(const NullNet&) = delete;
};

// ms milliseconds of the manual clock in frames of kNullFrameMs: frame(), the network pumped,
// the clock moved, the dialogs' posts applied.
void Pump(int ms, const std::function<void()>& frame = {});
// Until done() or limitMs have passed; done()'s last answer.
bool PumpUntil(const std::function<bool()>& done, int limitMs,
               const std::function<void()>& frame = {});
// A client of key connected to the host at 127.0.0.1:port; true once connected.
bool ConnectClient(NetSession& client, uint32_t key, uint16_t port, const char16_t* name,
                   const std::function<void()>& frame = {});
// The session shut down, the network pumped meanwhile.
void ShutdownSession(NetSession& s, const std::function<void()>& frame = {});

}  // namespace fakes
