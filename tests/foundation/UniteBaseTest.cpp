/*
 * Covers UniteTextBuf, a wide-text buffer whose block is freed explicitly, then CUniteBase, which
 * keeps an error text and an auxiliary text, and finally CDebugStr. Small subclasses reach the
 * text members, override a virtual getter or count the calls to Close. The buffer tests follow the
 * capacity closely, because the recorded capacity can become smaller than the block that is really
 * there.
 */
#include "foundation/UniteBase.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

// Owns the block for the test's duration, as an owning class would.
struct OwnedBuf {
  UniteTextBuf buf;
  ~OwnedBuf() { buf.Free(); }
};

TEST(UniteTextBufTest, StartsEmptyWith260Characters) {
  OwnedBuf owned;
  EXPECT_EQ(owned.buf.Capacity(), 260u);
  EXPECT_EQ(owned.buf.MaxLength(), 259u);
  EXPECT_EQ(owned.buf.SizeInBytes(), 260u * sizeof(wchar_t));
  EXPECT_STREQ(owned.buf.text, L"");
}

TEST(UniteTextBufTest, FormatSetsCapacityToTheTextLengthPlusOne) {
  OwnedBuf owned;
  // 300 characters do not fit the initial 260, so Format has to provide a larger block: 300 plus
  // the terminator is 301.
  std::wstring longText(300, L'长');
  owned.buf.Format(L"%s", longText.c_str());
  EXPECT_EQ(owned.buf.Capacity(), 301u);
  EXPECT_EQ(std::wstring(owned.buf.text), longText);
  // Capacity also goes down with a shorter text: the 5 characters of Err:x and a terminator make
  // 6.
  owned.buf.Format(L"Err:%s", L"x");
  EXPECT_EQ(owned.buf.Capacity(), 6u);
  EXPECT_STREQ(owned.buf.text, L"Err:x");
}

TEST(UniteTextBufTest, FailedFormatLeavesAnEmptyText) {
  OwnedBuf owned;
  owned.buf.Format(L"Err:%s", L"before");
  // This format is refused. The earlier text must not survive the failure, and the capacity drops
  // to 1, room for the terminator alone.
  owned.buf.Format(L"%n", nullptr);
  EXPECT_STREQ(owned.buf.text, L"");
  EXPECT_EQ(owned.buf.Capacity(), 1u);
}

TEST(UniteTextBufTest, ReserveReplacesTheBlockOnlyWhenGrowing) {
  OwnedBuf owned;
  owned.buf.Format(L"%s", L"keep");  // capacity 5
  // Reserve returns the capacity from before the call, not the new one.
  EXPECT_EQ(owned.buf.Reserve(3), 5u);
  // The recorded capacity is now below what the block holds, since the text and its terminator
  // still take up 5 characters.
  EXPECT_EQ(owned.buf.Capacity(), 3u);
  EXPECT_STREQ(owned.buf.text, L"keep");  // the larger block is kept
  EXPECT_EQ(owned.buf.Reserve(3), 3u);  // equal: a fresh zero-filled block
  EXPECT_STREQ(owned.buf.text, L"");
  EXPECT_EQ(owned.buf.Reserve(1000), 3u);
  EXPECT_EQ(owned.buf.Capacity(), 1000u);
  // The last element is zero as well, so the fill reaches the end of the new block.
  EXPECT_EQ(owned.buf.text[999], L'\0');
}

TEST(UniteTextBufTest, ReserveOfZeroKeepsRoomForTheTerminator) {
  OwnedBuf owned;
  owned.buf.Reserve(0);
  EXPECT_EQ(owned.buf.Capacity(), 1u);
  EXPECT_EQ(owned.buf.MaxLength(), 0u);
  // Recreate raises a request of 0 to 1 in the same way as Reserve.
  owned.buf.Recreate(0);
  EXPECT_EQ(owned.buf.Capacity(), 1u);
  EXPECT_STREQ(owned.buf.text, L"");
}

TEST(UniteTextBufTest, FreeThenResetGivesAFreshBuffer) {
  OwnedBuf owned;
  owned.buf.Format(L"%s", L"x");
  owned.buf.Free();
  EXPECT_EQ(owned.buf.text, nullptr);
  // Free leaves a null pointer behind, so the text may be read again only after Reset has provided
  // a block.
  EXPECT_NE(owned.buf.Reset(), nullptr);
  EXPECT_EQ(owned.buf.Capacity(), 260u);
  EXPECT_STREQ(owned.buf.text, L"");
}

TEST(UniteTextBufTest, DecodeTableErrorNamesTheCodeAndTheBound) {
  OwnedBuf owned;
  owned.buf.FormatDecodeTableError(123);
  EXPECT_STREQ(owned.buf.text, L"Err:DecodeTable 索引越界,123,123");
}

class Failing : public CUniteBase {
 public:
  void Fail(const wchar_t* what) { m_errText.Format(L"Err:%s", what); }
  void Note(const wchar_t* what) { m_auxText.Format(L"%s", what); }
};

class Overriding : public CUniteBase {
 public:
  const wchar_t* GetErrText() const override { return L"override"; }
};

TEST(CUniteBaseTest, NewObjectHasEmptyTexts) {
  Failing object;
  EXPECT_STREQ(object.GetErrText(), L"");
  EXPECT_STREQ(object.GetAuxText(), L"");
  object.ClearLastErrText();
  EXPECT_STREQ(object.GetLastErrText(), L"");
}

TEST(CUniteBaseTest, TextsAreKeptUntilCleared) {
  Failing object;
  object.Fail(L"读取失败");
  object.Note(L"aux");
  EXPECT_STREQ(object.GetLastErrText(), L"Err:读取失败");
  EXPECT_STREQ(object.GetLastAuxText(), L"aux");
  // The two texts are cleared separately: the auxiliary text has to outlive this call.
  object.ClearLastErrText();
  EXPECT_STREQ(object.GetErrText(), L"");
  EXPECT_STREQ(object.GetAuxText(), L"aux");
  object.ClearLastAuxText();
  EXPECT_STREQ(object.GetAuxText(), L"");
}

TEST(CUniteBaseTest, LastErrTextGoesThroughTheOverride) {
  Overriding object;
  const CUniteBase& base = object;
  // The call goes through a base reference, so the result shows that GetLastErrText dispatches to
  // the virtual GetErrText. Reading the stored text directly would give an empty string.
  EXPECT_STREQ(base.GetLastErrText(), L"override");
}

class CountingDebugStr : public CDebugStr {
 public:
  // Returning false lets the test tell Output's own result, which is true regardless, from
  // Commit's, which passes this value on.
  bool Close() override { ++closes; return false; }
  int closes = 0;
};

TEST(CDebugStrTest, OutputCommitsThroughCloseAndReportsSuccess) {
  CountingDebugStr debug;
  EXPECT_TRUE(debug.Output());
  EXPECT_EQ(debug.closes, 1);
  EXPECT_FALSE(debug.Commit());  // Commit returns what Close returns
  CDebugStr off(false);
  EXPECT_FALSE(off.IsEnabled());
  off.Enable();
  EXPECT_TRUE(off.IsEnabled());
  EXPECT_TRUE(CDebugStr().IsEnabled());
}

}  // namespace
