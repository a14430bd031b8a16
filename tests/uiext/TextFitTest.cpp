/*
 * Tests the text-shortening functions in units of one monospace character, plus small helpers for
 * rectangles, scaling, combo boxes and edits. SetUp measures the character width c; Chars and
 * ClientChars turn character counts into pixel widths, and the tables then state exact expected
 * strings. Widths end in a half character, so rounding to pixels cannot tip a result over a
 * boundary.
 */
#include "uiext/TextFit.h"

#include <gtest/gtest.h>

#include "UiextTestEnv.h"
#include "soui/SComboBox.h"
#include "soui/SRichEdit.h"

namespace {

using namespace SOUI;

// Widths below are in characters of the monospace font: every character is c pixels (not a
// whole number), so widths sit half a character away from a boundary.
class TextFitTest : public uiexttest::AppFixture {
 protected:
  void SetUp() override {
    uiexttest::AppFixture::SetUp();
    m_host = std::make_unique<SHostWnd>(L"LAYOUT:TEST_TEXT");
    ASSERT_TRUE(m_host->Create());
    m_mono = m_host->FindChildByName(L"mono");
    ASSERT_TRUE(m_mono);
    // Averaging over 40 characters keeps the fraction that measuring a single character would
    // round away.
    c = MeasureWindowText(m_mono, SStringW(L'x', 40)).cx / 40.0;
    ASSERT_GT(c, 4);
    // The padding is 2 * 15 = 30 pixels, and two characters of at most 14 take 28.
    ASSERT_LE(c, 14) << "the padding must hold two characters";
    ASSERT_EQ(MeasureWindowText(m_mono, L"abcdefghij").cx, MeasureWindowText(m_mono, L"..........").cx)
        << "the font must be monospaced";
  }
  void TearDown() override {
    m_host.reset();
    uiexttest::AppFixture::TearDown();
  }
  // With c = 8, Chars(5.5) is 44 pixels wide: five characters fit and a sixth does not.
  CRect Chars(double n) const { return CRect(0, 0, static_cast<int>(n * c), 10); }
  // Gives the control a client width of n and a half characters within its padding (15 px
  // each side).
  void ClientChars(int n) {
    CRect rc = m_mono->GetWindowRect();
    // With c = 8 and n = 8 the control becomes 68 + 30 = 98 pixels wide, leaving 68 inside the
    // padding.
    m_mono->Move(rc.left, rc.top, static_cast<int>((n + 0.5) * c) + 30, rc.Height());
  }

  std::unique_ptr<SHostWnd> m_host;
  SWindow* m_mono = nullptr;
  double c = 0;
};

TEST_F(TextFitTest, MeasuresWithTheControlsFont) {
  // One pixel of tolerance covers the rounding of a fractional 3 * c.
  EXPECT_NEAR(MeasureWindowText(m_mono, L"abc").cx, 3 * c, 1);
  EXPECT_GT(MeasureWindowText(m_mono, L"abc").cy, 0);
  // An empty text has no height either, and a null window measures as zero instead of failing.
  const SIZE none = MeasureWindowText(m_mono, L"");
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, 0);
  EXPECT_EQ(MeasureWindowText(nullptr, L"abc").cx, 0);
}

TEST_F(TextFitTest, EndFormKeepsWhatFitsBeforeTheDots) {
  const struct {
    const wchar_t* text;
    double width;
    const wchar_t* expected;
  } cases[] = {
      {L"abcdefghij", 10.5, L"abcdefghij"},  // less than the width: whole
      {L"abcdefghij", 5.5, L"ab..."},
      {L"abcdefghij", 3.5, L""},             // one character and the dots do not fit
      {L"abcdefghij", 0.5, L""},             // first character too wide, dots wider still
      {L"", 5, L""},
  };
  // At 5.5 characters, "ab..." takes 5 and "abc..." would take 6. At 3.5, the dots alone would
  // fit, but "a..." needs 4, so the result is empty: dots never stand without a character before
  // them.
  for (const auto& t : cases) {
    EXPECT_EQ(EllipsizeEnd(m_mono, t.text, Chars(t.width)), SStringW(t.expected)) << t.width;
  }
  // A text exactly as wide as the width is shortened; a shortened one may be exactly as wide.
  const int exact = MeasureWindowText(m_mono, L"abcdefghij").cx;
  // Seven letters and three dots are ten characters, the same width as the original.
  EXPECT_EQ(EllipsizeEnd(m_mono, L"abcdefghij", CRect(0, 0, exact, 1)), SStringW(L"abcdefg..."));
  EXPECT_EQ(EllipsizeFileName(m_mono, L"abcdef.jpg", CRect(0, 0, exact, 1)), SStringW(L"abcdef.jpg"))
      << "the file-name form keeps a text exactly as wide";
}

TEST_F(TextFitTest, EndFormToWindowUsesTheClientWidthWithoutPadding) {
  ClientChars(8);  // the padding holds two more characters
  // The whole client is 8.5 characters plus 30 pixels, enough for all ten. The all-zero rectangle
  // below selects the client less its padding, where 5 letters and 3 dots make 8.
  EXPECT_EQ(EllipsizeEndToWindow(m_mono, L"abcdefghij"), SStringW(L"abcdefghij"));
  EXPECT_EQ(EllipsizeEnd(m_mono, L"abcdefghij", CRect()), SStringW(L"abcde...")) << "all-zero: less padding";
}

TEST_F(TextFitTest, MiddleFormKeepsBothEnds) {
  // Head and tail grow together: 3 + 3 + 3 = 9 fits in 9.5, while 4 + 3 + 4 = 11 needs the next
  // width. At 12.5 the twelve characters fit whole.
  EXPECT_EQ(EllipsizeMiddle(L"abcdefghijkl", m_mono, Chars(9.5)), SStringW(L"abc...jkl"));
  EXPECT_EQ(EllipsizeMiddle(L"abcdefghijkl", m_mono, Chars(11.5)), SStringW(L"abcd...ijkl"));
  EXPECT_EQ(EllipsizeMiddle(L"abcdefghijkl", m_mono, Chars(12.5)), SStringW(L"abcdefghijkl"));
  EXPECT_EQ(EllipsizeMiddle(L"abcdefghijkl", m_mono, Chars(2.5)), SStringW(L"")) << "dots wider than the width";
}

TEST_F(TextFitTest, FileNameFormsKeepTheExtensionFromTheirDot) {
  ClientChars(12);
  const struct {
    const char* what;
    const wchar_t* text;
    const wchar_t* lastDot;   // EllipsizeFileName at 12 characters
    const wchar_t* firstDot;  // EllipsizeFileNameToWidth at 12 characters
  } cases[] = {
      {"two dots", L"abcdefgh.b.jpg", L"abcd... .jpg", L"ab... .b.jpg"},
      {"fits", L"abcdefgh.jpg", L"abcdefgh.jpg", L"abcdefgh.jpg"},
      {"leading dot", L".configuration", L"", L""},
      {"no dot", L"abcdefghijklmn", L"abcdefghi...", L"abcdefghi..."},
  };
  SwndStyle& style = m_mono->GetStyle();
  // For "abcdefgh.b.jpg", cutting at the last dot gives 4 letters, 3 dots, a space and 4 for
  // ".jpg", 12 in all. Cutting at the first dot keeps ".b.jpg", so only 2 letters remain. With a
  // leading dot the whole name is extension, 14 characters that cannot fit, and the result is
  // empty. Without a dot the plain end form applies, with no space after the dots.
  for (const auto& t : cases) {
    EXPECT_EQ(EllipsizeFileName(m_mono, t.text, Chars(12.5)), SStringW(t.lastDot)) << t.what;
    EXPECT_EQ(EllipsizeFileNameToWidth(Chars(12.5).Width(), style, t.text), SStringW(t.firstDot)) << t.what;
  }
}

TEST_F(TextFitTest, FileNameToWindowReservesRoomAndFallsBackToTheWholeClient) {
  // The 72 reserved pixels are turned into characters and rounded up. With c = 8 that is 9 + 1 =
  // 10, so the client is 22.5 * 8 + 30 = 210 pixels and 210 - 30 - 72 = 108 remain for the name,
  // or 13.5 characters.
  const int reserveChars = static_cast<int>(72 / c) + 1;
  ClientChars(12 + reserveChars);
  const int width = m_mono->GetClientRect().Width() - 30 - 72;  // what is left for the name
  const SStringW fitted = EllipsizeFileNameToWindow(m_mono, L"abcdefghijklmnopqrstuvwxyz.heic");
  EXPECT_LE(MeasureWindowText(m_mono, fitted).cx, width);
  // A position above 0 means that part of the name stands before the dots.
  EXPECT_TRUE(fitted.Find(L"... .heic") > 0) << S_CW2A(fitted).c_str();
  // Without a dot: the end form over the whole client (padding and reserve included).
  const SStringW noDot = EllipsizeFileNameToWindow(m_mono, SStringW(L'z', 60));
  EXPECT_EQ(noDot, EllipsizeEndToWindow(m_mono, SStringW(L'z', 60)));
  // Being wider than the reduced width shows that padding and reserve were not taken off here.
  EXPECT_GT(MeasureWindowText(m_mono, noDot).cx, width);
}

TEST_F(TextFitTest, CompactPathKeepsTheLastComponent) {
  ClientChars(24);
  const SStringW path = L"/home/user/pictures/holiday/photo.heic";
  const SStringW compact = CompactPathToWindow(m_mono, path);
  // The start "/home/user" has 10 characters, the dots 3 and "/photo.heic" 11, which fills the 24
  // exactly. The start may be cut anywhere, but the last component stays whole with its slash.
  EXPECT_EQ(compact, SStringW(L"/home/user.../photo.heic"));
  ClientChars(60);
  EXPECT_EQ(CompactPathToWindow(m_mono, path), path);
  EXPECT_EQ(CompactPathToWindow(m_mono, L""), SStringW());
}

TEST(TextFitHelpers, ClampRectIntoKeepsTheSize) {
  const struct {
    RECT in;
    BOOL ok;
    RECT out;
  } cases[] = {
      {{-10, 5, 20, 25}, TRUE, {0, 5, 30, 25}},
      {{90, 90, 120, 110}, TRUE, {70, 80, 100, 100}},
      {{10, 10, 20, 20}, TRUE, {10, 10, 20, 20}},
      {{0, 0, 101, 10}, FALSE, {0, 0, 101, 10}},  // wider than the bounds
      {{0, 0, 10, 101}, FALSE, {0, 0, 10, 101}},
  };
  const RECT bounds{0, 0, 100, 100};
  // The first rectangle is 30 wide and moves right by 10; the second moves left by 20 and up by
  // 10. One that is larger than the bounds in either direction is refused and left untouched.
  for (const auto& t : cases) {
    RECT rc = t.in;
    EXPECT_EQ(ClampRectInto(&rc, &bounds), t.ok);
    EXPECT_EQ(CRect(rc), CRect(t.out));
  }
  EXPECT_FALSE(ClampRectInto(nullptr, &bounds));
}

TEST(TextFitHelpers, ScaleByPercentRoundsHalfUp) {
  const struct {
    int value, percent, expected;
  } cases[] = {{3, 50, 2}, {-3, 50, -1}, {400, 150, 600}, {7, 125, 9}, {0, 300, 0}};
  // 3 at 50 percent is 1.5 and becomes 2, while -1.5 becomes -1: halves go up, not away from zero.
  // 7 at 125 percent is 8.75, so 9.
  for (const auto& t : cases) EXPECT_EQ(ScaleByPercent(t.value, t.percent), t.expected) << t.value << "," << t.percent;
}

TEST(TextFitHelpers, FindInWString) {
  EXPECT_EQ(FindInWString(L"a.b.jpg", L".b"), 1u);
  EXPECT_EQ(FindInWString(L"a.b.jpg", L"x"), std::wstring::npos);
}

TEST_F(TextFitTest, ComboItemIsDeletedByItsDisplayText) {
  auto* combo = m_host->FindChildByName2<SComboBox>(L"combo");
  ASSERT_TRUE(combo);
  combo->InsertItem(0, L"one", 0, 0);
  combo->InsertItem(1, L"two", 0, 0);
  combo->InsertItem(2, L"two", 0, 0);
  EXPECT_TRUE(DeleteComboItemByText(combo, L"two"));
  // Two items read "two", but a call removes just one of them; the other is then at index 1.
  EXPECT_EQ(combo->GetCount(), 2);
  EXPECT_EQ(combo->GetLBText(1), SStringW(L"two"));
  EXPECT_FALSE(DeleteComboItemByText(combo, L"Two")) << "case-sensitive";
  EXPECT_FALSE(DeleteComboItemByText(nullptr, L"one"));
}

TEST_F(TextFitTest, EditKeepsItsSelectionWhileFocused) {
  auto* edit = m_host->FindChildByName2<SEdit>(L"edit");
  ASSERT_TRUE(edit);
  edit->SetWindowText(L"hello world");
  edit->SetFocus();
  // An empty selection at position 0 is the special case: after the text is set, it grows to cover
  // all 8 characters of "new text".
  edit->SetSel(0, 0);
  SetEditTextKeepSelection(edit, L"new text");
  int start = -1, end = -1;
  edit->GetSel(&start, &end);
  EXPECT_EQ(edit->GetWindowText(), SStringW(L"new text"));
  EXPECT_EQ(edit->GetToolTipText(), SStringW(L"new text"));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 8) << "nothing selected at the start becomes the whole text";
  // A real selection is put back by its positions, 1 to 3, although the text under it has changed.
  edit->SetSel(1, 3);
  SetEditTextKeepSelection(edit, L"abcdef");
  edit->GetSel(&start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 3);
}

}  // namespace
