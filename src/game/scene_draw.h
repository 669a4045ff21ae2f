// Drawing of the play scene and the surfaces rebuilt after the display was re-created.
#pragma once

void OnDisplayRecreated();
