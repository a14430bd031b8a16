/*
 * Checks a header control that spreads the width left over by its columns' base widths among the
 * weighted columns. Make builds a header at a given pixel width and scale, and Dips reads the
 * resulting column widths in scale-independent units, so one expectation can serve several scales.
 * The tests cover growing, shrinking, rounding, columns added later, other layout modes, and the
 * changes of texts and base widths.
 */
#include "uiext/SCtrlHeaderCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CtrlFixture.h"

namespace {

using namespace SOUI;

// The base widths add up to 296 + 172 + 172 + 178 + 137 = 955, and only the first column has a
// weight, so it alone takes up any difference.
constexpr char kTaskHeader[] =
    "<ctrlheader name=\"hd\" pos=\"0,0,-0,28\" class=\"cls_ctrlheader_convert\">"
    "<items><item width=\"296\" weight=\"1\" gravity=\"left\">@string/col_name</item><item width=\"172\">大小</item>"
    "<item width=\"172\">尺寸</item><item width=\"178\">状态</item><item width=\"137\">操作</item></items></ctrlheader>";

class SCtrlHeaderCtrlTest : public uiexttest::CtrlFixture {
 protected:
  void SetUp() override {
    CtrlFixture::SetUp();
    // Widths in the layout carry no unit, so the default must be dp for them to follow the scale.
    SLayoutSize::setDefUnit(SLayoutSize::dp);
  }
  SCtrlHeaderCtrl* Make(const char* xml, int width, int scale) {
    SWindow* root = Build(xml, width, 60);
    // The scale is set before the window gets its final size, so the layout that follows works
    // with both. The width is in pixels: 1521 at 150 % is 1014 dp.
    if (scale != 100) root->SSendMessage(UM_SETSCALE, scale);
    m_host->SetWindowPos(nullptr, 0, 0, width, 60, SWP_NOMOVE | SWP_NOZORDER);
    m_host->UpdateLayout();
    auto* hd = root->FindChildByName2<SCtrlHeaderCtrl>(L"hd");
    EXPECT_TRUE(hd);
    return hd;
  }
  static std::vector<int> Dips(SCtrlHeaderCtrl* hd) {
    std::vector<int> out;
    for (int i = 0; i < hd->GetColumnCount(); ++i) out.push_back(hd->GetColumnWidthDip(i));
    return out;
  }
};

TEST_F(SCtrlHeaderCtrlTest, TaskListHeaderGivesTheFreeWidthToTheNameColumn) {
  struct Case {
    int width;
    int scale;
    const char* weightEx;
    std::vector<int> dips;
    int firstPixels;
  };
  const Case cases[] = {
      {1014, 100, "0", {355, 172, 172, 178, 137}, 355},
      {1521, 150, "0", {355, 172, 172, 178, 137}, 533},  // the same free width in dp, scaled
      {955, 100, "0", {296, 172, 172, 178, 137}, 296},
      {900, 100, "0", {241, 172, 172, 178, 137}, 241},   // narrower: the name column shrinks
      {900, 100, "1", {296, 172, 172, 178, 137}, 296},   // weightEx keeps its base width
      {600, 100, "0", {0, 172, 172, 178, 137}, 0},       // never below nothing
  };
  // At 1014 the free width is 1014 - 955 = 59, so the name column gets 296 + 59 = 355, or 532.5
  // rounded to 533 pixels at 150 %. At 900 it lacks 55 and shrinks to 241. At 600 it lacks 355,
  // more than its 296, and stops at 0.
  for (const Case& c : cases) {
    std::string xml = kTaskHeader;
    // The first ">" closes the header's own opening tag, so the attribute lands on the header and
    // not on an item.
    xml.insert(xml.find(">"), std::string(" weightEx=\"") + c.weightEx + "\"");
    SCtrlHeaderCtrl* hd = Make(xml.c_str(), c.width, c.scale);
    // Guards the premise: with another real width, the expected columns would be wrong for a
    // reason outside the header.
    ASSERT_EQ(hd->GetWindowRect().Width(), c.width);
    EXPECT_EQ(Dips(hd), c.dips) << c.width << " at " << c.scale;
    EXPECT_EQ(hd->GetItemWidth(0), c.firstPixels);
    EXPECT_TRUE(hd->IsFixWidth());
  }
}

// The widths must add up to the full 260: 50 + 104 + 106. Rounding each share down by itself would
// give 3 + 6 and lose one unit.
TEST_F(SCtrlHeaderCtrlTest, RemaindersGoToTheFirstWeightedColumn) {
  SCtrlHeaderCtrl* hd = Make(
      "<ctrlheader name=\"hd\" pos=\"0,0,-0,28\" matchParent=\"1\"><items><item width=\"50\">fixed</item>"
      "<item width=\"100\" weight=\"1\">a</item><item width=\"100\" weight=\"2\">b</item></items></ctrlheader>",
      260, 100);
  // E = 10: the last gets 2 × 10 / 3 = 6, the first weighted the rest.
  EXPECT_EQ(Dips(hd), (std::vector<int>{50, 104, 106}));
}

TEST_F(SCtrlHeaderCtrlTest, ColumnsAddedLaterKeepTheirWidth) {
  SCtrlHeaderCtrl* hd = Make(
      "<ctrlheader name=\"hd\" pos=\"0,0,-0,28\" matchParent=\"1\"><items><item width=\"100\" weight=\"1\">a</item>"
      "<item width=\"100\">b</item></items></ctrlheader>",
      300, 100);
  // The new column has no weight and does not count against the free width: the first column still
  // gets 100 + (300 - 200) = 200, although the total is then 340.
  hd->InsertItem(-1, L"late", 40, ST_NULL, 0, TRUE);
  hd->Relayout();
  EXPECT_EQ(Dips(hd), (std::vector<int>{200, 100, 40}));
}

TEST_F(SCtrlHeaderCtrlTest, OtherModesLeaveTheLayoutWidths) {
  SCtrlHeaderCtrl* hd = Make(
      "<ctrlheader name=\"hd\" pos=\"0,0,-0,28\" matchParent=\"2\"><items><item width=\"100\" weight=\"1\">a</item>"
      "<item>b</item></items></ctrlheader>",
      500, 100);
  // The 500 wide header is not filled in this mode, and the item without a width gets 50.
  EXPECT_EQ(Dips(hd), (std::vector<int>{100, 50}));
  EXPECT_FALSE(hd->IsFixWidth());
  EXPECT_FALSE(hd->IsMatchParent());
}

TEST_F(SCtrlHeaderCtrlTest, TextsAreTrimmedAndBaseWidthsChecked) {
  SCtrlHeaderCtrl* hd = Make(kTaskHeader, 1014, 100);
  SHDITEM item;
  // The mask selects which fields GetItem fills in; here only the text is wanted.
  item.mask = SHDI_TEXT;
  ASSERT_TRUE(hd->GetItem(0, &item));
  EXPECT_EQ(item.strText.GetText(), SStringW(L"文件名称"));
  EXPECT_FALSE(hd->SetColumnText(5, L"x"));
  EXPECT_TRUE(hd->SetColumnText(4, L"动作"));
  struct Case {
    int index;
    int width;
    bool ok;
  };
  // The base widths sum to 955.
  const Case cases[] = {{5, 10, false}, {1, -1, false}, {1, 956, false}, {1, 955, true}, {1, 200, true}};
  // The limit is inclusive, as 955 is accepted and 956 is not. Index 5 is one past the last
  // column, and a negative width is refused.
  for (const Case& c : cases) EXPECT_EQ(hd->SetBaseWidth(c.index, c.width) != FALSE, c.ok) << c.index << " " << c.width;
  // The lookup goes by the current text, so it relies on the renaming of column 4 above.
  EXPECT_TRUE(hd->SetBaseWidthByText(L"动作", 120));
  EXPECT_EQ(hd->GetColumnWidthDip(4), 120);
  EXPECT_FALSE(hd->SetBaseWidthByText(L"nothing", 10));
  EXPECT_FALSE(hd->SetBaseWidthByText(nullptr, 10));
}

TEST_F(SCtrlHeaderCtrlTest, WithoutItemsTheChildrenStepFails) {
  // Makes CreateChildren public, so that the test can call it with an empty node and see its
  // result.
  struct Open : SCtrlHeaderCtrl {
    using SCtrlHeaderCtrl::CreateChildren;
  };
  SWindow* root = Build("", 300, 60);
  auto* hd = Add<Open>(root, "<ctrlheader pos=\"0,0,-0,28\"/>");
  EXPECT_FALSE(hd->CreateChildren(pugi::xml_node()));
  EXPECT_EQ(hd->GetColumnCount(), 0);
}

}  // namespace
