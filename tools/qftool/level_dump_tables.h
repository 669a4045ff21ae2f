// The layer, tile, element, sprite and element-surface tables of the level dump.
#pragma once

#include <ostream>

namespace qftool {

void PrintLayerAndElementTables(std::ostream& out);

}  // namespace qftool
