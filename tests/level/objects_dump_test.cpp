// Whole loads of a level with blocks, repeats, layouts, TAKEONLY, combos and background
// sounds, seen through `qftool level dump`.
#include <sstream>
#include <string>

#include "level_fixture.h"

namespace {

// Every kind of [LEVEL] block, a random alternative of each kind, a TAKEONLY pick, a combo
// and a background sound.
const char* const kFormations =
    "[ACTORS]\nNAME = KC_PHEN\nFRAMES =\nF.SPR\nEND\nRECIPE FLY = 0 END\nEND\n"
    "[LEVEL]\nEGGSPEED = 4 5 6\nSANTA = 10 20 -30\nTAKE KCP 6\n"
    "OBJECT hen\nACTOR = KC_PHEN\nACTION = FLY\nPOSITION = RND\nSPEED = 2\n"
    "{\nOBJECT rep\nACTOR = KC_PHEN\nACTION = FLY\nPOSITION = RND\nGROUP = 1\n}\n"
    "SINGLEBEGIN\nOBJECT solo\nACTOR = KC_PHEN\nSINGLEEND\n"
    "NETBEGIN\nOBJECT netty\nACTOR = KC_PHEN\n{\nOBJECT netrep\nACTOR = KC_PHEN\n}\nNETEND\n"
    "TEAMRND 3\nTEAMNO 0\nOBJECT team0\nACTOR = KC_PHEN\nTEAMNO 1\nOBJECT team1\nACTOR = KC_PHEN\n"
    "TEAMNO 2\nOBJECT team2\nACTOR = KC_PHEN\n"
    "LAYOUTRND 2\nLAYOUTNO 0\nOBJECT form\nACTOR = KC_PHEN\nLAYOUT 1.0 1.0 0 3\n*X*\nLAYOUTEND\n"
    "LAYOUTNO 1\nOBJECT form2\nACTOR = KC_PHEN\nLAYOUT 0.5 0.5 0 -3\nX\n*\nLAYOUTEND\nTEAMEND\n"
    "OBJECT dup\nACTOR = KC_PHEN\nPOSITION = RND\nDUPLICATE = 2\n"
    "TAKEONLY KCP 3\nEND\n"
    "[COMBO]\nNAME = pair\nOBJECTS = HEN DUP END\nPOINTS = 500\nPOSITION = 100 50\nSOUND = B.WAV "
    "100 128\nEND\n"
    "[BKG_RND_SFX]\nwind.wav 40 0 100\nEND\n";

// Another level: more objects, combos and sounds, other parameters.
const char* const kOther =
    "[ACTORS]\nNAME = KC_PHEN\nFRAMES =\nF.SPR\nG.SPR\nEND\nRECIPE FLY = 0 1 END\nEND\n"
    "[LEVEL]\nEGGSPEED = 9 9 9\nSANTA = 1 2 3\nGRAVITY = 40\nTAKE KCP 9\nTAKE OTHER 2\n"
    "OBJECT a\nACTOR = KC_PHEN\nSPEED = -5\nFLIP\nGROUP = 4\nCHNR = 1\n"
    "DUPLICATE = 12\nLAYOUT 2.0 2.0 0 1\n**X**\nLAYOUTEND\nTEAMEND\n"
    "OBJECT b\nACTOR = KC_PHEN\nMUSTBEKILL\nTAKEONLYMLT KCP 2 4\nEND\n"
    "[COMBO]\nNAME = one\nOBJECTS = A END\nPOINTS = 100\nNAME = two\nOBJECTS = A B END\nNAME = "
    "three\nEND\n"
    "[BKG_RND_SFX]\nwind.wav 10 10 10\nRAIN.WAV 20 20 20\nEND\n";

// Writes two levels that share actor and art names but differ in their objects, combos, sounds and
// parameters. Loading one after the other shows whether a table keeps entries from the previous
// level.
class ObjectsDumpTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        sys::ResetMessageBoxRecord();
        // The combo's B.WAV comes from the global pak, while the background sounds are entries of
        // each level's own pak.
        OpenGlobal({PakEntry("B.WAV", {1})});
        std::vector<qftool::PakEntrySpec> art = {
            PakEntry("F.SPR", SolidSpr(8, 6, 5)), PakEntry("G.SPR", SolidSpr(6, 8, 3)),
            PakEntry("WIND.WAV", {2}), PakEntry("RAIN.WAV", {3})};
        WriteLevel("LEVEL07", kFormations, art);
        WriteLevel("LEVEL08", kOther, art);
    }
    // Looks for the kind as the first word of a line. The space after it keeps TAKE from matching
    // a TAKEONLY line, and the newline before it means that a match on the very first line of the
    // dump does not count.
    static bool Has(const std::string& dump, const std::string& kind) {
        return dump.find("\n" + kind + " ") != std::string::npos;
    }
};

TEST_F(ObjectsDumpTest, PrintsEveryObjectTable) {
    // The script has objects for single-player only and others for network games only, so each
    // mode builds its own object list. Every kind of table must still appear in both.
    for (bool network : {false, true}) {
        SCOPED_TRACE(network);
        std::string dump = DumpOf("LEVEL07", network, 1);
        for (const char* kind :
             {"PARAMS", "OBJECT", "TAKE", "TAKEONLY", "GROUP", "LAYOUT", "COMBO", "BKGSOUND"})
            EXPECT_TRUE(Has(dump, kind)) << kind;
        // The script writes the name as pair, and the loaded table holds it in capitals.
        EXPECT_NE(dump.find("COMBO 0 name=\"PAIR\""), std::string::npos);
    }
}

// All loads use seed 1, so equal dumps mean that nothing was carried over, whether the load before
// was the same level or the other one.
TEST_F(ObjectsDumpTest, LoadsRepeatWithoutTrace) {
    std::string first = DumpOf("LEVEL07", false, 1);
    EXPECT_EQ(DumpOf("LEVEL07", false, 1), first);
    std::string other = DumpOf("LEVEL08", false, 1);
    // Without a real difference between the levels, the comparison after this would prove nothing
    // about leftovers.
    EXPECT_NE(Tables(other), Tables(first));
    EXPECT_EQ(DumpOf("LEVEL07", false, 1), first);
    // The same in a network game, after the other level's network load.
    std::string net = DumpOf("LEVEL07", true, 1);
    // The dump is dropped on purpose, as this load is made only for what it might leave behind.
    DumpOf("LEVEL08", true, 1);
    EXPECT_EQ(DumpOf("LEVEL07", true, 1), net);
}

// Network players must all get the same level, so the random alternatives may not depend on the
// local seed there. Each seed is compared with the tables of seed 1.
TEST_F(ObjectsDumpTest, NetworkGamesBuildTheSameLevelWhateverTheSeed) {
    std::string net = Tables(DumpOf("LEVEL07", true, 1));
    bool singleDiffers = false;
    std::string single = Tables(DumpOf("LEVEL07", false, 1));
    for (unsigned seed : {2u, 3u, 17u, 12345u}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(Tables(DumpOf("LEVEL07", true, seed)), net);
        // One differing seed is enough. With only three teams and two layouts to draw from, a
        // single seed could repeat the first result by chance. Once a difference is found, the
        // remaining single-player loads are skipped.
        singleDiffers = singleDiffers || Tables(DumpOf("LEVEL07", false, seed)) != single;
    }
    // The fixture does draw: in single-player the seeds do change it.
    EXPECT_TRUE(singleDiffers);
}

}  // namespace
