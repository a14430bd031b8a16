#pragma once
// What the program's two headers share: reading the "items" of a layout and drawing the
// one-pixel dividers between columns.

#include <functional>

#include "soui/SHeaderCtrl.h"

namespace SOUI::headeritems {

struct ItemNode {
  SStringW text;  // trimmed, named strings resolved
  int width = 50;
  int weight = 0;
  LPARAM userData = 0;
  SHDSORTFLAG sortFlag = ST_NULL;
};

// The "items" child (any case) or null.
pugi::xml_node FindItems(pugi::xml_node node);
ItemNode ReadItem(pugi::xml_node item);

// The one-pixel dividers between columns ("dividerSkin") and after the last ("dividerRight").
struct Dividers {
  SStringW name;
  ISkinObj* skin = nullptr;  // borrowed from the skin pools
  BOOL right = FALSE;

  HRESULT SetSkin(const SStringW& value, int scale, BOOL loading);
  void Rescale(int scale);
  // Draws the dividers of a column and narrows its rectangle: one pixel at the left of every
  // column but the first shown, one at the right of the last shown when right is set.
  CRect Draw(IRenderTarget* rt, const CRect& rcItem, const SHDITEM& item, int count) const;
};

}  // namespace SOUI::headeritems
