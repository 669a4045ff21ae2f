#include "frontend/language_strings.h"

// minimal until its module lands: no strings, the international language.
int LanguageId = 0;

int LoadLanguageStrings(int) { return 0; }
