// The fake high-score server (test code): a key-1 host that takes the upload and answers with
// the two world tables, as its scenario says.
#pragma once

#include "net/fakes/fake_server.h"

namespace fakes {

// qf_fake_server --kind hiscore: runs the fake until options.timeoutMs; the process's exit
// code.
int RunFakeHiscoreServer(const FakeServerOptions& options);

}  // namespace fakes
