// The command line of the picture formats: spr, b16, b8, anim, hitmask, bmp.
#pragma once

namespace qftool {

bool IsImageFormat(const char* format);
// argv[0] is the format word. Answers the process exit code.
int RunImageTool(int argc, char** argv);

}  // namespace qftool
