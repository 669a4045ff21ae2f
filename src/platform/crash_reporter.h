// The crash reporter: writes the crash log and shows a message box on a fatal fault.
#pragma once

void CrashHandlerInstall();
