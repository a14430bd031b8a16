/*
 * Emits the wide and 8-bit instantiations that the header declares extern.
 */
#include "foundation/RegEx.h"

template class CRegEx<std::wstring>;
template class CRegEx<std::string>;
