// Test-only controls of the crash reporter: hooks at two points of a report, and what its
// gate turned away.
#pragma once

enum class CrashSeam { AfterLog, BeforeBox };
using CrashSeamFn = void (*)();
void SetCrashSeam(CrashSeam seam, CrashSeamFn fn);
// Faults of other threads that arrived while a report ran.
int CrashGateRefusals();
// Forgets the install and the once-only gate.
void ResetCrashReporterState();
