#pragma once
// The program's texts in the current language.

#include "soui/SString.h"

// The text of the context "text" in the application's language; the text itself when there is
// no application or translator, or no (or an empty) translation.
SOUI::SStringW Translated(const SOUI::SStringW& text);
