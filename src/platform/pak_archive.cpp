#include "platform/pak_archive.h"

// minimal until its module lands: no archive opens.
int OpenPak(const char*, int) { return -4; }
void CloseAllPaks() {}
int PakFileSize(int, const char*) { return -4; }
