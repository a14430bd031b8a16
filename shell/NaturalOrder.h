#pragma once
// The order in which a folder's names are listed: runs of digits compare by their value
// ("img_2" before "img_10"), other characters without regard to case; names equal that way
// keep a stable order by their code units.

#include <string>

bool NaturalNameLess(const std::wstring& a, const std::wstring& b);
