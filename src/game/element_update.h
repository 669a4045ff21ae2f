// The element update.
#pragma once

void UpdateAllElements();
