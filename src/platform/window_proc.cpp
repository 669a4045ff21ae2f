#include "platform/window_proc.h"

// minimal until its module lands.
int AppActive = 0;
