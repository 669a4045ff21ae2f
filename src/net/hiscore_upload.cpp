#include "net/hiscore_upload.h"

// minimal until its module lands: no upload yet, so it ends as a cancelled one does.
int HiscoreSubmitStep(NetSession&, char*, char*, char*, const char*, int, int, const char*, int,
                      int, const HighScoreTable&, const HighScoreTable&, int* step) {
    *step = -1;
    return -3;
}
