// Which back end the platform layer runs on: the real one (SDL and the rest) or null
// (memory only, deterministic). Chosen once when a program or a test starts, never by linking.
#pragma once

namespace sys {

enum class Backend { Real, Null };

void SetBackend(Backend backend);
Backend CurrentBackend();

}  // namespace sys
