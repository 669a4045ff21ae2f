// `qftool film info` of files the player does not open: libav's own reason, after the
// player's step.
#include "qftool/film_tool.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/io_fixture.h"

namespace {

class FilmToolTest : public IoFixture {};

TEST_F(FilmToolTest, AFilmThatDoesNotOpenSaysLibavsReason) {
    Write("junk.avi", std::string(3000, 'x'));
    Write("empty.avi", "");
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"missing.avi", "not found: No such file or directory"},
        {"junk.avi", "not playable: Invalid data found when processing input"},
        {"empty.avi", "not playable: Invalid data found when processing input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file);
        testing::internal::CaptureStderr();
        try {
            qftool::ReadFilmInfo(path);
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      path + " does not open as a film: " + std::string(c.reason));
        }
        // libav's own lines are the trace's, not the author's.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

}  // namespace
