// minimal until its module lands
#include "platform/timers.h"

int StopTimer(int slot) {
    (void)slot;
    return 1;
}
