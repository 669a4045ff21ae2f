// Names of the plain files in the file layer's base directory.
#pragma once

#include <string>
#include <vector>

// Entries whose names end in `extension` (ASCII case ignored); directories are skipped.
std::vector<std::string> ListFilesWithExtension(const char* extension);
