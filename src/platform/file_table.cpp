#include "platform/file_table.h"

// minimal until its module lands: the name as given.
std::string ResolveLoosePath(const char* name) { return name; }
