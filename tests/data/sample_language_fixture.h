// The built sample language archive, loaded as the game loads it: its strings and its text
// pictures, released again after each test.
#pragma once

#include <gtest/gtest.h>

#include "common/build_paths.h"
#include "common/io_fixture.h"
#include "frontend/language_strings.h"
#include "game/gameplay_assets.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"

class SampleLanguageFixture : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        ResetLanguageStringsState();
        SetFileBaseDirectory(build_paths::kDataDir);
        Startup.LanguagePak = OpenPak("language.pak", kPakReadOnlyFlags);
        ASSERT_GE(Startup.LanguagePak, 0);
        LoadLanguageStrings(Startup.LanguagePak);
        LoadTextPictures();
    }
    void TearDown() override {
        ReleaseTextPictures();
        ClosePak(Startup.LanguagePak);
        ResetStartupState();
        ResetLanguageStringsState();
        IoFixture::TearDown();
    }
};
