/*
 * Supplies only the layout; whoever creates the mask places and shows it.
 */
#include "shell/SDlgMoDal.h"

#include "shell/ResourceIdTable.h"

SDlgMoDal::SDlgMoDal() : SDlgBaseWnd(R.LAYOUT.XML_MODALDLG) {}
