// The render callback: draws the next view by AppState after every present.
#pragma once

void RenderFrame();
