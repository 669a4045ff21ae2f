// Fatal content errors of the level readers: a message box, then the process ends with the
// error's code (also printed whole on stderr, since an exit status keeps only 8 bits).
#pragma once

struct ContentError {
    int exitCode;
    const char* text;
};

// The game's own.
constexpr ContentError ContentErrorBadLayerName{1005, "Zla nazwa layera"};

// Ours, from 2000 up: faults of the script conventions that would otherwise read garbage.
// INCLUDE, TAKEGLOBALACTOR or TAKEGLOBALOBJECT met while such a file is being read.
constexpr ContentError ContentErrorNestedFile{2001, "NESTED SCRIPT FILE"};
// An eleventh line in a sound list.
constexpr ContentError ContentErrorSoundListFull{2002, "TOO MANY SOUNDS IN LIST"};

// Shows ShowMessageBox(text, caption) and ends the process with the exit code. On the null
// back end the exit is recorded and the call returns; ContentErrorRaised then answers true.
void FatalContentError(int exitCode, const char* text, const char* caption);
inline void FatalContentError(const ContentError& error, const char* caption) {
    FatalContentError(error.exitCode, error.text, caption);
}
bool ContentErrorRaised();
void ClearContentError();
