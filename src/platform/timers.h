// Timer service. minimal until its module lands
#pragma once

// 0, or 1 when the slot is free or the service is not initialised.
int StopTimer(int slot);
