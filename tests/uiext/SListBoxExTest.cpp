/*
 * Checks the extended list box by its measurements, hit tests and drawn text, mostly without
 * comparing pixels. ProbeList records the text and rectangle of every real DrawText call, and
 * PaintAll makes one synchronous paint pass into an off-screen target, so drawn describes just the
 * latest pass. Tests build a list from XML, fill it, and compare those records with sums made from
 * the attributes. After changing an attribute a test must call PaintAll again before it reads
 * drawn.
 */
#include "uiext/SListBoxEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CtrlFixture.h"
#include "uiext/TextFit.h"

namespace {

using namespace SOUI;

// Records what the list draws.
class ProbeList : public SListBoxEx {
 public:
  // The rectangle is the one handed to DrawText, so its left edge tells where the text column
  // begins after image, padding and offset.
  struct Drawn {
    std::wstring text;
    CRect rc;
  };
  std::vector<Drawn> drawn;
  using SListBoxEx::DrawItem;
  void DrawText(IRenderTarget* rt, const wchar_t* text, int len, LPRECT rect, UINT format) override {
    // A DT_CALCRECT call only measures; recording it would add entries for text that never reached
    // the target.
    if (!(format & DT_CALCRECT)) drawn.push_back({std::wstring(text, len), CRect(*rect)});
    SListBoxEx::DrawText(rt, text, len, rect, format);
  }
  void PaintAll() {
    // Without this the entries of an earlier pass would remain and drawn[i] would no longer belong
    // to item i.
    drawn.clear();
    SAutoRefPtr<IRenderTarget> rt;
    SApplication::getSingleton().GetRenderFactory()->CreateRenderTarget(&rt, 400, 400);
    SSendMessage(WM_PAINT, reinterpret_cast<WPARAM>(rt.get()));
  }
};

class SListBoxExTest : public uiexttest::CtrlFixture {
 protected:
  // xml is a single listboxEx element, added to an empty 400 x 400 root, the same size as
  // PaintAll's target.
  ProbeList* Make(const char* xml) {
    SWindow* root = Build("", 400, 400);
    return Add<ProbeList>(root, xml);
  }
};

TEST_F(SListBoxExTest, AttributesRefuseMalformedValues) {
  ProbeList* list = Make("<listboxEx pos=\"0,0\" size=\"200,200\"/>");
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
    bool ok;
  };
  // Names are case-sensitive, iconSize takes exactly two numbers and itemPadding four. The order
  // counts: "autoIcon" is the last accepted imageType, and the check after the loop expects it to
  // be still in force.
  const Case cases[] = {{L"imageType", L"check", true},   {L"imageType", L"Icon", false},
                        {L"imageType", L"autoIcon", true}, {L"iconSize", L"16", false},
                        {L"iconSize", L"16,16", true},     {L"itemPadding", L"2,2,2", false},
                        {L"itemPadding", L"2,2,2,2", true}, {L"iconSize", L"1,2,3", false}};
  for (const Case& c : cases) {
    const SListBoxEx::ImageType before = list->GetImageType();
    const HRESULT hr = list->SetAttribute(c.name, c.value, FALSE);
    EXPECT_EQ(SUCCEEDED(hr), c.ok) << c.name << "=" << c.value;
    // A refused value must also leave the old one in place, not fall back to a default.
    if (!c.ok && std::wstring(c.name) == L"imageType") {
      EXPECT_EQ(list->GetImageType(), before);
    }
  }
  EXPECT_EQ(list->GetImageType(), SListBoxEx::kImageAutoIcon);
}

TEST_F(SListBoxExTest, DesiredSizeFitsTheLongestTextAndTheFrame) {
  ProbeList* list = Make(
      "<listboxEx pos=\"0,0\" size=\"200,200\" itemHeight=\"26\" margin=\"2,2,2,1\" padding=\"3,4,3,5\" text-x=\"6\""
      " iconSkin=\"skin_icons3\"/>");
  // No items: the image column, the offset, an empty text and the frame.
  CSize empty = list->GetFitSize();
  // The image column is 16, text-x is 6 and the side margins are 2 each, 26 in all. The left and
  // right padding of 3 do not enter the width, while the height does count the padding: 4 + 5 + 2
  // + 1 = 12.
  EXPECT_EQ(empty.cx, 16 + 6 + 2 + 2);
  EXPECT_EQ(empty.cy, 4 + 5 + 2 + 1);
  list->AddString(L"JPG");
  list->AddString(L"TIFF file");
  list->AddString(L"PNG");
  // Measured through the list itself, so the expectation does not depend on which font is
  // installed.
  const int text = MeasureWindowText(list, L"TIFF file").cx;
  CSize three = list->GetFitSize();
  EXPECT_EQ(three.cx, 16 + 6 + text + 4);
  EXPECT_EQ(three.cy, 3 * 26 + 9 + 3);
  list->SetAttribute(L"interval", L"5", FALSE);
  // Intervals lie between items only: three items have two, so the height goes from 90 to 100.
  EXPECT_EQ(list->GetFitSize().cy, 3 * 26 + 2 * 5 + 9 + 3);
}

TEST_F(SListBoxExTest, IntervalsAccumulateInPaintingAndHitTesting) {
  ProbeList* list = Make("<listboxEx pos=\"0,0\" size=\"200,300\" itemHeight=\"20\" interval=\"10\" padding=\"0,5,0,0\"/>");
  for (const wchar_t* t : {L"a", L"b", L"c", L"d"}) list->AddString(t);
  list->PaintAll();
  ASSERT_EQ(list->drawn.size(), 4u);
  // Ranges are half open. At y 34 the distance from the top inset is 29, past the 20 of item 0 but
  // short of the next start at 30, so nothing is hit; y 35 begins item 1, and 114 is the last line
  // of item 3.
  struct Case {
    int y;
    int hit;
  };
  // Item i spans 5 + 30 i .. 5 + 30 i + 20; the interval after it belongs to none.
  const Case cases[] = {{4, -1}, {5, 0}, {24, 0}, {25, -1}, {34, -1}, {35, 1}, {95, 3}, {114, 3}, {115, -1}, {200, -1}};
  for (const Case& c : cases) EXPECT_EQ(list->HitTest(CPoint(10, c.y)), c.hit) << "y " << c.y;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list->drawn[i].rc.top, 5 + 30 * i) << i;
    EXPECT_EQ(list->GetItemRect(i).top, 5 + 30 * i);
  }
}

TEST_F(SListBoxExTest, ScrolledToTheEndTheLastItemShowsWholeAboveThePadding) {
  // 10 items of 20 in a list of 100 with insets of 6 above and 4 below.
  ProbeList* list = Make("<listboxEx pos=\"0,0\" size=\"200,100\" itemHeight=\"20\" padding=\"0,6,0,4\"/>");
  for (int i = 0; i < 10; ++i) list->AddString(std::to_wstring(i).c_str());
  list->EnsureVisible(9);
  // The request is far too large on purpose and gets limited. The content is 200 + 6 + 4 = 210 in
  // a view of 100, so the range ends at 110 and item 9 ends at 6 + 200 - 110 = 96, just above the
  // bottom inset.
  list->SetScrollPos(TRUE, 10000, TRUE);  // as far as the range goes
  const CRect last = list->GetItemRect(9);
  EXPECT_EQ(last.bottom, list->GetClientRect().bottom - 4);
  list->SetScrollPos(TRUE, 0, TRUE);
  EXPECT_EQ(list->GetItemRect(0).top, list->GetClientRect().top + 6);
}

TEST_F(SListBoxExTest, ItemWithoutImageStartsItsTextAtTheLeft) {
  ProbeList* list = Make(
      "<listboxEx pos=\"0,0\" size=\"200,200\" itemHeight=\"26\" imageType=\"check\" checkSkin=\"skin_check\""
      " itemPadding=\"4,0,0,0\"/>");
  // The second argument is the image index; -1 means no image, and such a row does not reserve the
  // image column.
  list->AddString(L"boxed", 0);
  list->AddString(L"plain", -1);
  list->PaintAll();
  ASSERT_EQ(list->drawn.size(), 2u);
  EXPECT_EQ(list->drawn[0].rc.left, 4 + 14);  // after the 14-pixel box
  EXPECT_EQ(list->drawn[1].rc.left, 4);
  // The offset is added to the padding for a row without image too: 4 + 6 = 10.
  list->SetAttribute(L"text-x", L"6", FALSE);
  list->PaintAll();
  EXPECT_EQ(list->drawn[1].rc.left, 10);
}

TEST_F(SListBoxExTest, DottedRowsAreShortenedAtTheEndOrInTheMiddle) {
  ProbeList* list = Make("<listboxEx pos=\"0,0\" size=\"120,100\" itemHeight=\"26\" dotted=\"1\" padding=\"4,0,4,0\"/>");
  const std::wstring longText = L"/home/user/Pictures/holiday/converted/output";
  list->AddString(longText.c_str());
  list->AddString(L"short");
  struct Case {
    const wchar_t* mode;
    bool middle;
  };
  // The mode name is case-sensitive: "Middle" is not taken as the middle mode, so that row is
  // still shortened at its end.
  const Case cases[] = {{L"right", false}, {L"Middle", false}, {L"middle", true}};
  for (const Case& c : cases) {
    list->SetAttribute(L"dottedMode", c.mode, FALSE);
    list->PaintAll();
    ASSERT_EQ(list->drawn.size(), 2u);
    const std::wstring& shown = list->drawn[0].text;
    // The second row fits and must come through unchanged in every mode.
    EXPECT_EQ(list->drawn[1].text, L"short");
    ASSERT_NE(shown, longText);
    const size_t dots = shown.find(L"...");
    ASSERT_NE(dots, std::wstring::npos);
    // The width used is the client less the inset: 112 pixels.
    EXPECT_LE(MeasureWindowText(list, shown.c_str()).cx, 112);
    if (c.middle) {
      EXPECT_GT(shown.size(), dots + 3);
      // What follows the dots has to be the true end of the path. If "/ho...put" were shown, dots
      // would be 3 and the tail 9 - 3 - 3 = 3 characters, compared with the last three of
      // longText.
      EXPECT_EQ(longText.substr(longText.size() - (shown.size() - dots - 3)), shown.substr(dots + 3));
    } else {
      EXPECT_EQ(dots + 3, shown.size());
    }
  }
}

TEST_F(SListBoxExTest, WhiteColoursCountAsUnset) {
  ProbeList* list = Make(
      "<listboxEx pos=\"0,0\" size=\"200,200\" itemHeight=\"26\" colorItemSelBkgnd=\"#FFFFFF\" colorSelText=\"#FFFFFF\""
      " colorText=\"#102030\" curSel=\"0\"/>");
  list->AddString(L"a");
  // The list has no items while its XML is parsed, so the row is selected here, once it exists.
  list->SetCurSel(0);
  SAutoRefPtr<IRenderTarget> rt;
  App()->GetRenderFactory()->CreateRenderTarget(&rt, 200, 200);
  // A black ground makes a white selection background visible if it were painted.
  rt->FillSolidRect(CRect(0, 0, 200, 200), RGBA(0, 0, 0, 255));
  CRect rc(0, 0, 100, 26);
  list->DrawItem(rt, rc, 0);
  // The selected row's white background was not painted over the black.
  const auto* bits = static_cast<const DWORD*>(rt->GetBitmap()->GetPixelBits());
  // Pixel (95, 5) lies inside the 100 x 26 row but well to the right of the one-letter text. The
  // mask drops the alpha byte and compares the colour alone.
  EXPECT_EQ(bits[5 * 200 + 95] & 0x00FFFFFF, 0u);
}

TEST_F(SListBoxExTest, HoverGivesTheItemTextAsTooltip) {
  ProbeList* list = Make("<listboxEx pos=\"0,0\" size=\"200,200\" itemHeight=\"20\"/>");
  list->AddString(L"first");
  list->AddString(L"second");
  Mouse(list, WM_MOUSEMOVE, 10, 25);
  EXPECT_EQ(list->GetToolTipText(), SStringW(L"second"));
  // Moving back shows that the tooltip follows the pointer and does not keep the first text it was
  // given.
  Mouse(list, WM_MOUSEMOVE, 10, 5);
  EXPECT_EQ(list->GetToolTipText(), SStringW(L"first"));
}

TEST_F(SListBoxExTest, HotTrackSelectsOnRelease) {
  ProbeList* list = Make("<listboxEx pos=\"0,0\" size=\"200,200\" itemHeight=\"20\" hotTrack=\"1\"/>");
  for (const wchar_t* t : {L"a", L"b", L"c"}) list->AddString(t);
  std::vector<int> events;
  for (int id : {EVT_LB_SELCHANGING, EVT_LB_SELCHANGED}) {
    list->SubscribeEvent(id, StdFunctionSlot([&events](EventArgs* e) {
      events.push_back(e->GetID());
      return FALSE;
    }, &events));
  }
  // y 45 is in item 2, which spans 40 to 59. With hotTrack the press alone changes nothing; the
  // selection and both events come with the release, "changing" before "changed".
  Mouse(list, WM_LBUTTONDOWN, 10, 45, MK_LBUTTON);
  EXPECT_EQ(list->GetCurSel(), -1);
  Mouse(list, WM_LBUTTONUP, 10, 45);
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_EQ(events, (std::vector<int>{EVT_LB_SELCHANGING, EVT_LB_SELCHANGED}));
}

TEST_F(SListBoxExTest, ItemWithIconOwnsACopy) {
  ProbeList* list = Make("<listboxEx pos=\"0,0\" size=\"200,200\" itemHeight=\"20\" imageType=\"autoIcon\" iconSize=\"16,16\"/>");
  HICON icon = App()->LoadIcon(L"ICON_LOGO:16");
  ASSERT_TRUE(icon);
  // Index -1 appends, and 7 is the item's data. An item with its own icon reports image index -1,
  // whereas an index beyond the list, here 5, gives 0.
  const int index = list->InsertItemWithIcon(-1, L"logo", icon, 7);
  EXPECT_EQ(list->GetItemData(index), 7);
  EXPECT_EQ(list->GetItemImageEx(index), -1);
  EXPECT_EQ(list->GetItemImageEx(5), 0);
  // Destroyed before painting, so the paint pass has to work from the list's own icon.
  DestroyIcon(icon);  // the list's copy stays good
  list->PaintAll();
  EXPECT_EQ(list->drawn.size(), 1u);
  EXPECT_EQ(list->drawn[0].rc.left, 16);
}

}  // namespace
