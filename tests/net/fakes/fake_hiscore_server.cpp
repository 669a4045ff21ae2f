#include "net/fakes/fake_hiscore_server.h"

#include <cstdio>

namespace fakes {

// Not built yet: the high-score fake comes with the upload.
int RunFakeHiscoreServer(const FakeServerOptions&) {
    std::printf("not built\n");
    return 2;
}

}  // namespace fakes
