// Test helpers for the file and archive layers: a recording IoErrorHandler, a recording
// progress callback and a scratch folder that serves as the base directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_table.h"
#include "platform/pak_archive.h"
#include "sys/app.h"
#include "sys/app_manual.h"
#include "sys/message_box_manual.h"

// Equality lets a test compare the whole list of reports at once, and the printer below makes a
// mismatch readable in the test's output.
struct IoReport {
    int code;
    std::string name;
    bool operator==(const IoReport&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const IoReport& report) {
    return out << "(" << report.code << ", \"" << report.name << "\")";
}

// Records every report; answers true for the first `trueAnswers` reports, then false.
struct IoRecorder {
    // The members are static because Handler is installed as a plain function with no object
    // behind it; they outlive a test, so Reset must run between tests.
    static inline std::vector<IoReport> reports;
    static inline int trueAnswers = 0;
    static inline std::function<void()> onReport;

    static bool Handler(int code, const char* name) {
        // A null name is stored as an empty string, since a std::string cannot be built from null.
        reports.push_back({code, name ? name : ""});
        // Runs after the report is stored and before the answer is chosen, so the hook can see its
        // own report and still change trueAnswers for it.
        if (onReport) onReport();
        // With trueAnswers at 2, the first two reports answer true and the third answers false.
        if (trueAnswers > 0) {
            --trueAnswers;
            return true;
        }
        return false;
    }
    static void Reset() {
        reports.clear();
        trueAnswers = 0;
        onReport = nullptr;
    }
};

struct ProgressCall {
    std::string name;
    int done;
    int total;
    bool operator==(const ProgressCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ProgressCall& call) {
    return out << "(" << call.name << ", " << call.done << ", " << call.total << ")";
}

struct ProgressRecorder {
    static inline std::vector<ProgressCall> calls;
    static inline std::function<unsigned char(int)> answer;  // by call number
    // SetUp leaves the progress callback null, so a test that wants calls recorded passes this to
    // SetLoadProgressCallback itself.
    static unsigned char Callback(const char* name, int done, int total) {
        calls.push_back({name, done, total});
        // The call is stored first, so numbering starts at 1; with no answer function the result
        // is 0.
        return answer ? answer(static_cast<int>(calls.size())) : 0;
    }
    static void Reset() {
        calls.clear();
        answer = nullptr;
    }
};

// A scratch folder as the base directory, the recorders installed, every table emptied.
class IoFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file below the scratch folder (folders created); returns its host path.
    std::string Write(const std::string& relative, const std::string& content);
    std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }
    std::string Read(const std::string& relative) const;

    std::string dir_;
};

inline void IoFixture::SetUp() {
    char pattern[] = "/tmp/qf_io_XXXXXX";
    // mkdtemp writes the folder's name over the X's, so pattern must be a writable array and is
    // copied only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    SetFileBaseDirectory(dir_);
    IoRecorder::Reset();
    ProgressRecorder::Reset();
    IoErrorHandler = IoRecorder::Handler;
    SetLoadProgressCallback(nullptr);
    sys::ResetRecordedExits();
    sys::ResetMessageBoxRecord();
}

inline void IoFixture::TearDown() {
    // Installed again in case the test swapped the handler, so errors while closing are recorded;
    // IoErrorBox returns only after both closes.
    IoErrorHandler = IoRecorder::Handler;
    CloseAllPaks();
    CloseAllFiles();
    IoErrorHandler = IoErrorBox;
    SetLoadProgressCallback(nullptr);
    SetFileBaseDirectory("");
    IoRecorder::Reset();
    ProgressRecorder::Reset();
    sys::SetScriptedBoxAnswerSource(nullptr);
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, so leftovers do not fail
    // the test.
    std::filesystem::remove_all(dir_, ignored);
}

// Replaces an existing file. An absolute argument would drop dir_ and land outside the scratch
// folder.
inline std::string IoFixture::Write(const std::string& relative, const std::string& content) {
    std::filesystem::path path = std::filesystem::path(dir_) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path.string();
}

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string IoFixture::Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
