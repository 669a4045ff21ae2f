// Numbered handles to loose files and the I/O error protocol.
#pragma once

#include <string>

// minimal until its module lands: the host path a loose file name stands for.
std::string ResolveLoosePath(const char* name);
