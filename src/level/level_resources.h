// Level resources: loading counted archive entries.
#pragma once

int LoadPakFileCounted(int archive, const char* name, void* buffer);
