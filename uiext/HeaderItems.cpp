/*
 * Turns layout nodes into ItemNode values and paints column dividers from a skin looked up by
 * name. Dividers keeps the name beside the borrowed pointer, so Rescale can fetch the skin again
 * for a new scale. Draw returns what is left of the column for its own content.
 */
#include "uiext/HeaderItems.h"

#include "soui/SAttrUtil.h"

namespace SOUI::headeritems {

pugi::xml_node FindItems(pugi::xml_node node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (SStringA(child.name()).CompareNoCase("items") == 0) return child;
  }
  return pugi::xml_node();
}

ItemNode ReadItem(pugi::xml_node item) {
  ItemNode out;
  // A text attribute wins even when it is empty; only a node without one falls back to its element
  // text.
  SStringW text = XmlW(item.attribute("text") ? item.attribute("text").value() : item.text().get());
  out.text = ResolveNamedString(text.Trim());
  out.width = item.attribute("width").as_int(50);
  out.weight = item.attribute("weight").as_int(0);
  out.userData = static_cast<LPARAM>(item.attribute("userData").as_ullong(0));
  out.sortFlag = static_cast<SHDSORTFLAG>(item.attribute("sortFlag").as_uint(0));
  return out;
}

HRESULT Dividers::SetSkin(const SStringW& value, int scale, BOOL loading) {
  name = value;
  skin = GETSKIN(value, scale);
  return loading ? S_FALSE : S_OK;
}

void Dividers::Rescale(int scale) {
  if (!name.IsEmpty()) skin = GETSKIN(name, scale);
}

CRect Dividers::Draw(IRenderTarget* rt, const CRect& rcItem, const SHDITEM& item, int count) const {
  CRect rc = rcItem;
  if (!skin) return rc;
  const int frame = SState2Index(item.state);
  // With rcItem from 100 to 180, iOrder 2 of 3 and right set, the strips fall at 100 and 179 and
  // the result spans 101 to 179.
  if (item.iOrder > 0) {
    CRect strip(rc.left, rc.top, rc.left + 1, rc.bottom);
    skin->DrawByIndex(rt, strip, frame);
    rc.left += 1;
  }
  if (right && item.iOrder == count - 1) {
    CRect strip(rc.right - 1, rc.top, rc.right, rc.bottom);
    skin->DrawByIndex(rt, strip, frame);
    rc.right -= 1;
  }
  return rc;
}

}  // namespace SOUI::headeritems
