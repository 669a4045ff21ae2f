// Where this build put the programs and data that the tests read. Each test program defines
// the ones it uses in a file CMake generates for it (qf_build_paths), so that no other
// compile command holds a path and the compiler cache serves every clone of the tree.
#pragma once

namespace build_paths {

extern const char* const kGameBinary;          // quillfray2
extern const char* const kDataDir;             // the built sample content
extern const char* const kFakeServer;          // qf_fake_server
extern const char* const kNetPeer;             // net_peer
extern const char* const kQftool;              // qftool
extern const char* const kSampleMenu;          // data/language/MENU.CFG
extern const char* const kExpectedDir;         // tests/data/expected
extern const char* const kPlatformTestData;    // tests/platform/data
extern const char* const kPlatformTestMap;     // test_platform's own symbol map
extern const char* const kPlatformTestBinary;  // test_platform itself
extern const char* const kSourceRoot;          // the source tree
extern const char* const kSampleLevels;        // data/levels

}  // namespace build_paths
