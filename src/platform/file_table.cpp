#include "platform/file_table.h"

// minimal until its module lands.
void SetLoadProgressCallback(LoadProgressCallbackFn) {}
void CloseAllFiles() {}
bool IoErrorBox(int, const char*) { return false; }
