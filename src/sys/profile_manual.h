// For tests of the profile store: failures on request and a look inside the null back end.
#pragma once

#include <cstddef>

#include "sys/profile.h"

namespace sys {

// Null back end: the stored values; reset makes the store missing again.
ProfileValues& NullProfileValues();
void NullProfileReset();

// Null back end: reading (as an unreadable key), creating and writing fail while set.
void NullProfileFailOpen(bool fail);
void NullProfileFailCreate(bool fail);
void NullProfileFailWrite(bool fail);
// Whether the null store exists, and how many writes replaced it since the last reset.
bool NullProfileExists();
int NullProfileWriteCount();
// A value taken out of the null store, or made longer by extra zero bytes.
bool NullProfileRemoveValue(const char* name);
bool NullProfileLengthenValue(const char* name, size_t extraBytes);

// Real back end: a write stops after its temporary file is complete, before the rename.
void ProfileFailBeforeRename(bool fail);

}  // namespace sys
