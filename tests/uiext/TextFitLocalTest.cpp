/*
 * Checks the shortening functions of the fit namespace against widths measured with the control's
 * own font. No fixed result strings are assumed: the tests look at properties such as fitting the
 * width, ending in dots and matching the original text at its ends.
 */
#include "uiext/TextFitLocal.h"

#include <gtest/gtest.h>

#include "support/CtrlFixture.h"

namespace {

using namespace SOUI;

class TextFitLocalTest : public uiexttest::CtrlFixture {
 protected:
  SWindow* Text() {
    SWindow* root = Build("<window name=\"t\" pos=\"0,0\" size=\"200,20\"/>");
    return root->FindChildByName(L"t");
  }
  int Width(SWindow* w, const SStringW& text) { return fit::MeasureWindowText(w, text).cx; }
};

TEST_F(TextFitLocalTest, EndFormKeepsWhatFitsAndAddsDots) {
  SWindow* w = Text();
  const SStringW text = L"abcdefghijklmnopqrstuvwxyz";
  const int full = Width(w, text);
  ASSERT_GT(full, 0);
  // Strictly less than the width keeps the text whole; exactly the width shortens it.
  EXPECT_EQ(fit::EllipsizeEnd(w, text, CRect(0, 0, full + 1, 10)), text);
  SStringW exact = fit::EllipsizeEnd(w, text, CRect(0, 0, full, 10));
  EXPECT_NE(exact, text);
  EXPECT_EQ(exact.Right(3), SStringW(L"..."));
  SStringW half = fit::EllipsizeEnd(w, text, CRect(0, 0, full / 2, 10));
  EXPECT_LE(Width(w, half), full / 2);
  EXPECT_EQ(half.Right(3), SStringW(L"..."));
  // With the three dots cut off, the rest must be found at position 0, which means it is an
  // unchanged start of the text.
  EXPECT_EQ(text.Find(half.Left(half.GetLength() - 3)), 0);
  EXPECT_EQ(fit::EllipsizeEnd(w, L"", CRect(0, 0, 10, 10)), SStringW());
  // When not even a shortened form fits, the result is empty rather than bare dots.
  EXPECT_EQ(fit::EllipsizeEnd(w, text, CRect(0, 0, 1, 10)), SStringW());
}

TEST_F(TextFitLocalTest, MiddleFormKeepsHeadAndTail) {
  SWindow* w = Text();
  const SStringW text = L"C:/Users/someone/Pictures/holiday/IMG_0001.HEIC";
  const int full = Width(w, text);
  SStringW mid = fit::EllipsizeMiddle(text, w, CRect(0, 0, full / 2, 10));
  const int dots = mid.Find(L"...");
  // The position of the dots is also the length of the head. Stopping at -1 or 0 keeps the
  // comparisons below from running on a missing or empty head.
  ASSERT_GT(dots, 0);
  EXPECT_EQ(text.Left(dots), mid.Left(dots));
  // Skips the three dots, leaving the tail to compare with the end of the text.
  const SStringW tail = mid.Mid(dots + 3);
  EXPECT_FALSE(tail.IsEmpty());
  EXPECT_EQ(text.Right(tail.GetLength()), tail);
  EXPECT_EQ(fit::EllipsizeMiddle(text, w, CRect(0, 0, full + 1, 10)), text);
  EXPECT_EQ(fit::EllipsizeMiddle(text, w, CRect(0, 0, 2, 10)), SStringW());
}

}  // namespace
