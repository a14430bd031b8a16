/*
 * Checks how the header shares its width among the columns and how dividers narrow the space for
 * their texts. Headers are built from XML, widths are read back from the items, and text
 * rectangles are caught by a subclass that records them instead of drawing.
 */
#include "uiext/SHeaderCtrlEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CtrlFixture.h"

namespace {

using namespace SOUI;

// Records the rectangles the columns' texts get.
class ProbeHeader : public SHeaderCtrlEx {
 public:
  std::vector<CRect> texts;
  void DrawText(IRenderTarget* rt, const wchar_t* text, int len, LPRECT rect, UINT format) override {
    texts.push_back(CRect(*rect));
  }
  void PaintAll() {
    texts.clear();
    SAutoRefPtr<IRenderTarget> rt;
    SApplication::getSingleton().GetRenderFactory()->CreateRenderTarget(&rt, 700, 40);
    // Sent straight to the header with an offscreen target, so the rectangles are complete when
    // this returns.
    SSendMessage(WM_PAINT, reinterpret_cast<WPARAM>(rt.get()));
  }
};

class SHeaderCtrlExTest : public uiexttest::CtrlFixture {
 protected:
  ProbeHeader* Make(const char* xml, int width) {
    // The root sets the width under test: the right edge "-0" in the XML ties the header to the
    // root's right side.
    SWindow* root = Build("", width, 40);
    return Add<ProbeHeader>(root, xml);
  }
  static std::vector<int> Widths(SHeaderCtrl* hd) {
    std::vector<int> out;
    for (int i = 0; i < hd->GetItemCount(); ++i) out.push_back(hd->GetItemWidth(i));
    return out;
  }
};

TEST_F(SHeaderCtrlExTest, ColumnsShareTheWidthByTheirLayoutWidths) {
  struct Case {
    const char* items;
    int width;
    std::vector<int> expected;
  };
  // Widths 100, 100 and 200 add up to 400. In 601 pixels they get 150, 150 and 300 after
  // truncation, and the pixel left over goes to the first column, making 151. A zero width stays
  // zero unless all are zero; then the first column takes everything.
  const Case cases[] = {
      {"<item width=\"100\"/><item width=\"100\"/><item width=\"200\"/>", 600, {150, 150, 300}},
      {"<item width=\"100\"/><item width=\"100\"/><item width=\"200\"/>", 601, {151, 150, 300}},
      {"<item width=\"0\"/><item width=\"100\"/><item width=\"100\"/>", 300, {0, 150, 150}},
      {"<item width=\"0\"/><item width=\"0\"/>", 300, {300, 0}},
  };
  for (const Case& c : cases) {
    std::string xml = std::string("<header2 pos=\"0,0,-0,28\" matchParent=\"1\"><items>") + c.items + "</items></header2>";
    ProbeHeader* hd = Make(xml.c_str(), c.width);
    EXPECT_EQ(Widths(hd), c.expected) << c.items << " in " << c.width;
    EXPECT_TRUE(hd->IsFixWidth());
  }
}

TEST_F(SHeaderCtrlExTest, OtherModesKeepTheWidthsAsRead) {
  ProbeHeader* hd = Make("<header2 pos=\"0,0,-0,28\" matchParent=\"2\"><items><item width=\"100\"/><item/></items></header2>", 600);
  // The item without a width reads as 50, and the 600 pixels are not shared out.
  EXPECT_EQ(Widths(hd), (std::vector<int>{100, 50}));
  EXPECT_FALSE(hd->IsFixWidth());
}

TEST_F(SHeaderCtrlExTest, ItemsWithoutItemGiveNoColumns) {
  ProbeHeader* hd = Make("<header2 pos=\"0,0,-0,28\" matchParent=\"1\"><Items/></header2>", 600);
  EXPECT_EQ(hd->GetItemCount(), 0);
  // There are no layout widths to divide by here, and the call must still return normally.
  hd->Relayout();
}

TEST_F(SHeaderCtrlExTest, DividersNarrowTheColumns) {
  // With a divider skin, each column after the first starts one pixel later, so the second goes
  // from 101 to 200. dividerRight also takes one pixel from the last column, 400 to 399, but has
  // no effect without the skin.
  struct Case {
    const char* attrs;
    std::vector<int> lefts, rights;
  };
  // Columns 0-100, 100-200, 200-400.
  const Case cases[] = {
      {"dividerSkin=\"skin_divider\"", {0, 101, 201}, {100, 200, 400}},
      {"dividerSkin=\"skin_divider\" dividerRight=\"1\"", {0, 101, 201}, {100, 200, 399}},
      {"dividerRight=\"1\"", {0, 100, 200}, {100, 200, 400}},
  };
  for (const Case& c : cases) {
    std::string xml = std::string("<header2 pos=\"0,0,-0,28\" ") + c.attrs +
                      "><items><item width=\"100\">a</item><item width=\"100\">b</item><item width=\"200\">c</item></items></header2>";
    ProbeHeader* hd = Make(xml.c_str(), 400);
    hd->PaintAll();
    ASSERT_EQ(hd->texts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      // The toolkit insets texts by 4 pixels on both sides.
      EXPECT_EQ(hd->texts[i].left - 4, c.lefts[i]) << c.attrs << " column " << i;
      EXPECT_EQ(hd->texts[i].right + 4, c.rights[i]) << c.attrs << " column " << i;
    }
  }
}

}  // namespace
