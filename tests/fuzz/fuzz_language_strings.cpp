// The bytes as "strings.txt" of a language archive, loaded on the null text back end; every
// text the table then holds is upper-cased in the language and rendered.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/language_strings.h"
#include "fuzz_support.h"
#include "graphics/text_renderer.h"
#include "platform/pak_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    static const std::string path = fuzz::ScratchPath("language.pak");
    if (!fuzz::WriteFile(path, qftool::BuildPak({fuzz::Entry(
                                   "strings.txt", std::vector<uint8_t>(data, data + size), true)})))
        return 0;
    const int pak = OpenPak(path.c_str(), kPakReadOnlyFlags);
    if (pak >= 0) LoadLanguageStrings(pak);
    static std::vector<uint8_t> record(kTextRendererMaxRecordBytes);
    for (const auto& text : Language.LanguageStringTable) {
        if (text.back() != 0) __builtin_trap();  // every text ends inside its slot
        char copy[kLanguageStringBytes];
        std::memcpy(copy, text.data(), sizeof copy);
        const size_t before = std::strlen(copy);
        SetLanguageLocale();
        UpperCaseInLanguage(copy);
        RestoreLocale();
        if (std::strlen(copy) != before) __builtin_trap();
        const int n = TextRendererRender(copy, record.data(), record.size(),
                                         static_cast<int>(before % 4) - 1);
        if (n < 0 || static_cast<size_t>(n) > record.size()) __builtin_trap();
    }
    CloseAllPaks();
    TextRendererRelease();
    ResetLanguageStringsState();
    return 0;
}
