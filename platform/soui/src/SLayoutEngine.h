#pragma once
// The two layouts of the control tree: anchor positions ("pos", "offset", sizes) and linear
// boxes ("vbox"/"hbox" with weight, gravity, extend and interval).

#include "soui/SWnd.h"

namespace SOUI {

class SLayoutEngine {
 public:
  static int ParseGravity(const SStringW& value);
  // Places every visible child of parent inside its children rectangle.
  static void LayoutChildren(SWindow* parent);
  static CSize DesiredSize(SWindow* window, int parentWidth, int parentHeight);
  // The extent of the children when laid out with a content width of wid (-1: free).
  static CSize ChildrenContentSize(SWindow* parent, int wid);

 private:
  static void LayoutAnchor(SWindow* parent, const CRect& rc, bool place, CSize* extent);
  static void LayoutLinear(SWindow* parent, const CRect& rc, bool vertical);
  static int Coord(const SPosItem& item, const CRect& rc, const CRect& prev, bool horizontal, int scale);
};

}  // namespace SOUI
