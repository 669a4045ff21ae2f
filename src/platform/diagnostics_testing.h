// Test-only control of the diagnostics: where the info-box lines go.
#pragma once

// Receives each info-box line as formatted (none installed in the game).
using InfoBoxSink = void (*)(const char* line);
void SetInfoBoxSink(InfoBoxSink sink);
