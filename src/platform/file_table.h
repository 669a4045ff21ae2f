// Plain files, the load-progress callback and the I/O error protocol.
#pragma once

using LoadProgressCallbackFn = int (*)(const char* name, int done, int total);

void SetLoadProgressCallback(LoadProgressCallbackFn callback);
void CloseAllFiles();
// The I/O error box: true to try again; Cancel ends the program.
bool IoErrorBox(int code, const char* name);
