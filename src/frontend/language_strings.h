// The language strings of the chosen language and its id.
#pragma once

extern int LanguageId;

int LoadLanguageStrings(int archive);
