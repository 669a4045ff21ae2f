// PAK archives.
#pragma once

int OpenPak(const char* path, int openFlags);
void CloseAllPaks();
int PakFileSize(int pak, const char* name);
