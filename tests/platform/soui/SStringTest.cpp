/*
 * Pins down the behaviour of the copy-on-write string class in its narrow and wide forms. Copies
 * share one buffer until a write separates them, and the tests cover that sharing alone, across
 * threads and through direct buffer access. The rest fixes the results callers depend on: lengths
 * in code units, clamped positions, Windows-style formatting, and conversion to and from standard
 * strings. Direct writes follow a fixed order: GetBuffer, write, then ReleaseBuffer to settle the
 * length.
 */
#include "soui/SString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using SOUI::SStringA;
using SOUI::SStringW;

TEST(SString, CopiesShareTheBufferUntilOneIsWritten) {
  SStringW a = L"共享文本";
  SStringW b = a;
  // Equal pointers prove that the copy shares storage; comparing the texts alone could not show
  // it.
  EXPECT_EQ(a.c_str(), b.c_str());
  b.SetAt(0, L'X');
  EXPECT_NE(a.c_str(), b.c_str());
  EXPECT_EQ(a, L"共享文本");
  EXPECT_EQ(b, L"X享文本");

  // Every kind of write unshares.
  struct Case {
    const char* name;
    void (*write)(SStringW&);
  } writes[] = {
      {"+=", [](SStringW& s) { s += L"!"; }},
      {"Replace", [](SStringW& s) { s.Replace(L'享', L'-'); }},
      {"Insert", [](SStringW& s) { s.Insert(0, L"<"); }},
      {"Delete", [](SStringW& s) { s.Delete(0); }},
      {"MakeLower", [](SStringW& s) { s.MakeLower(); }},
      {"Remove", [](SStringW& s) { s.Remove(L'文'); }},
      {"GetBuffer", [](SStringW& s) { s.GetBuffer(0)[0] = L'#'; s.ReleaseBuffer(); }},
      {"Format", [](SStringW& s) { s.Format(L"%d", 1); }},
  };
  // Each case gets a fresh shared pair. The original must keep its text, which shows the buffer
  // was separated, and the copy must differ, which shows the write took place.
  for (const Case& c : writes) {
    SStringW original = L"AB共享文本";
    SStringW copy = original;
    c.write(copy);
    EXPECT_EQ(original, L"AB共享文本") << c.name;
    EXPECT_NE(copy, original) << c.name;
  }
}

TEST(SString, CopiesMayBeMadeAndDroppedOnManyThreads) {
  const SStringW shared = L"由多个线程共享";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        SStringW copy = shared;
        SStringW other = copy;
        // Every seventh pass also writes to a copy, so separating a buffer runs while other
        // threads are still copying and dropping references to it.
        if (i % 7 == 0) other += L"x";
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(shared, L"由多个线程共享");
}

TEST(SString, FormatUsesTheWindowsMeaningOfPercentS) {
  SStringW w;
  // In a wide format %s takes wide text and %S narrow text; the narrow class below reverses this.
  // Passing the other width would make the formatter misread the argument.
  EXPECT_TRUE(w.Format(L"Err:参数有异常\r\n%s,%d,%S", L"/名字=值", 123, "窄"));
  EXPECT_EQ(w, L"Err:参数有异常\r\n/名字=值,123,窄");
  EXPECT_TRUE(w.AppendFormat(L"[%I64d]", 1LL << 40));
  // 1 << 40 has 13 digits, and the two brackets make 15 characters.
  EXPECT_EQ(w.Right(15), L"[1099511627776]");

  SStringA a;
  EXPECT_TRUE(a.Format("%s=%S", "键", L"值"));
  EXPECT_EQ(a, "键=值");

  // A rejected format returns false. AppendFormat then leaves the existing text alone, while
  // Format leaves the string empty.
  EXPECT_FALSE(w.AppendFormat(L"%n", nullptr));
  EXPECT_EQ(w.Right(15), L"[1099511627776]");  // unchanged
  EXPECT_FALSE(w.Format(L"bad %y"));
  EXPECT_TRUE(w.IsEmpty());
}

TEST(SString, LengthIsInCharacterUnitsAndKeepsEmbeddedZeros) {
  SStringW w = L"中文abc";
  EXPECT_EQ(w.GetLength(), 5);
  SStringA a = "中文abc";
  // The two Chinese characters take three UTF-8 bytes each, and the three letters add one each: 9
  // units.
  EXPECT_EQ(a.GetLength(), 9);
  // The explicit length carries the text past the zero; construction from a plain pointer would
  // stop there.
  SStringW withZero(L"a\0b", 3);
  EXPECT_EQ(withZero.GetLength(), 3);
  EXPECT_NE(withZero, SStringW(L"a"));
  EXPECT_EQ(withZero.ToStdString(), std::wstring(L"a\0b", 3));
  EXPECT_EQ(withZero[2], L'b');
  EXPECT_EQ(withZero[3], L'\0');   // out of range gives 0
  EXPECT_EQ(withZero[-1], L'\0');
}

TEST(SString, FindAndReverseFind) {
  // The backslashes are at 1 and 3 and "txt" starts at 6, so a search from 6 still finds it and
  // one from 7 does not. An empty pattern or a start outside the text gives -1.
  const SStringW s = L"a\\b\\c.txt";
  struct Case {
    int got;
    int expected;
  } cases[] = {
      {s.Find(L'\\'), 1},          {s.Find(L'\\', 2), 3},       {s.Find(L'\\', 4), -1},
      {s.Find(L"b\\"), 2},         {s.Find(L"txt", 6), 6},      {s.Find(L"txt", 7), -1},
      {s.Find(L""), -1},           {s.Find(L'a', -1), -1},      {s.Find(L'a', 100), -1},
      {s.ReverseFind(L'\\'), 3},   {s.ReverseFind(L'z'), -1},   {SStringW().Find(L'a'), -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << i;
}

TEST(SString, SubstringsClampTheirBounds) {
  const SStringW s = L"012345";
  struct Case {
    SStringW got;
    const wchar_t* expected;
  } cases[] = {
      {s.Left(2), L"01"},      {s.Left(-1), L""},      {s.Left(99), L"012345"},
      {s.Mid(4), L"45"},       {s.Mid(-3), L"012345"}, {s.Mid(9), L""},
      {s.Mid(1, 2), L"12"},    {s.Mid(4, 99), L"45"},  {s.Mid(2, -1), L""},
      {s.Right(2), L"45"},     {s.Right(99), L"012345"}, {s.Right(-2), L""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(SString, ReplaceRemoveInsertDelete) {
  SStringW s = L"aaa";
  // Three matches each become two letters. Scanning the inserted text again would keep finding "a"
  // and never finish.
  EXPECT_EQ(s.Replace(L"a", L"aa"), 3);  // replacements are not rescanned
  EXPECT_EQ(s, L"aaaaaa");
  EXPECT_EQ(s.Replace(L"aa", L""), 3);
  EXPECT_TRUE(s.IsEmpty());
  s = L"c:\\dir\\file";
  EXPECT_EQ(s.Replace(L'\\', L'/'), 2);
  EXPECT_EQ(s, L"c:/dir/file");
  EXPECT_EQ(s.Replace(L"", L"x"), 0);
  EXPECT_EQ(s.Replace(L"zz", L"x"), 0);
  EXPECT_EQ(s.Remove(L'/'), 2);
  EXPECT_EQ(s, L"c:dirfile");

  // Insert returns the new length and clamps its position: the 9 characters grow to 11, then -5
  // puts the bracket at the front (12) and 100 puts it at the end (13).
  EXPECT_EQ(s.Insert(2, L"//"), 11);
  EXPECT_EQ(s.Insert(-5, L'['), 12);
  EXPECT_EQ(s.Insert(100, L']'), 13);
  EXPECT_EQ(s, L"[c://dirfile]");
  EXPECT_EQ(s.Delete(0), 12);
  // The count is cut to what remains after index 8, so four of the 12 characters go and 8 stay.
  EXPECT_EQ(s.Delete(8, 100), 8);
  EXPECT_EQ(s.Delete(-1, 0), 8);
  EXPECT_EQ(s, L"c://dirf");
}

TEST(SString, AppendingAPartOfItselfIsSafe) {
  SStringW s = L"abc";
  s += s;
  EXPECT_EQ(s, L"abcabc");
  s.GetBuffer(100);  // room enough that no new block is needed
  s.ReleaseBuffer();
  // The source points into the string's own buffer, at its last three letters. Append must still
  // read them correctly while it changes that buffer.
  s.Append(s.c_str() + 3);
  EXPECT_EQ(s, L"abcabcabc");
  // Inserting at the front shifts the very characters being inserted, so they must not be read
  // from their old place after the shift.
  s.Insert(0, s.c_str() + 6);
  EXPECT_EQ(s, L"abcabcabcabc");
  s = s.c_str() + 9;
  EXPECT_EQ(s, L"abc");
}

TEST(SString, CaseMappingAndCaseInsensitiveCompare) {
  SStringW w = L"ÀbC 中";
  EXPECT_EQ(SStringW(w).MakeLower(), L"àbc 中");
  EXPECT_EQ(SStringW(w).MakeUpper(), L"ÀBC 中");
  // Case is ignored for accented letters too, not only for ASCII ones.
  EXPECT_EQ(w.CompareNoCase(L"àBc 中"), 0);
  EXPECT_LT(SStringW(L"abc").CompareNoCase(L"ABD"), 0);
  EXPECT_GT(SStringW(L"abcd").CompareNoCase(L"ABC"), 0);
  SStringA a = "HeLLo.JPG";
  EXPECT_EQ(a.MakeLower(), "hello.jpg");
  EXPECT_EQ(SStringA("x.Heic").CompareNoCase("X.HEIC"), 0);
}

TEST(SString, TrimFamily) {
  struct Case {
    SStringW got;
    const wchar_t* expected;
  } cases[] = {
      {SStringW(L" \t a b \r\n").Trim(), L"a b"},
      {SStringW(L"  a  ").TrimLeft(), L"a  "},
      {SStringW(L"  a  ").TrimRight(), L"  a"},
      {SStringW(L"\"q\"").Trim(L'"'), L"q"},
      {SStringW(L"xxaxx").TrimLeft(L'x'), L"axx"},
      {SStringW(L"xxaxx").TrimRight(L'x'), L"xxa"},
      {SStringW(L" \r\n ").Trim(), L""},
      {SStringW(L"\x3000中\x3000").Trim(), L"\x3000中\x3000"},  // only ASCII blanks
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(SString, GetBufferAndReleaseBuffer) {
  SStringW s;
  wchar_t* buffer = s.GetBuffer(10);
  wcscpy(buffer, L"写入的");
  // Without an argument the length is taken from the first zero in the buffer, so the text written
  // must be terminated.
  s.ReleaseBuffer();
  EXPECT_EQ(s, L"写入的");
  EXPECT_EQ(s.GetLength(), 3);
  buffer = s.GetBuffer(3);
  // An explicit length cuts the text to two characters, whatever the buffer holds after them.
  s.ReleaseBuffer(2);
  EXPECT_EQ(s, L"写入");
  EXPECT_EQ(s.GetBufferSetLength(4)[3], L'\0');
  // The explicit 4 keeps the zeros as part of the text; looking for the terminator would stop at
  // 2.
  s.ReleaseBuffer(4);
  EXPECT_EQ(s.GetLength(), 4);

  SStringW shared = L"abc";
  SStringW copy = shared;
  // Asking for no extra room must still separate the buffer, because the caller may write through
  // the returned pointer.
  copy.GetBuffer(0)[0] = L'z';
  copy.ReleaseBuffer();
  EXPECT_EQ(shared, L"abc");
  EXPECT_EQ(copy, L"zbc");
}

TEST(SString, ConcatenationAndComparisons) {
  SStringW a = L"前";
  EXPECT_EQ(a + L"后", L"前后");
  EXPECT_EQ(L"开" + a, L"开前");
  EXPECT_EQ(a + L'!', L"前!");
  EXPECT_EQ(L'<' + a + SStringW(L">"), L"<前>");
  EXPECT_EQ(a + 'x', L"前x");  // a narrow char converts; no pointer arithmetic
  EXPECT_TRUE(SStringW(L"a") < SStringW(L"b"));
  EXPECT_TRUE(SStringW(L"a") < L"ab");
  EXPECT_TRUE(L"b" > SStringW(L"a"));
  // A default string equals a null pointer, and one built from null is empty, so null acts as
  // empty text in both places.
  EXPECT_TRUE(SStringW() == nullptr);
  EXPECT_TRUE(SStringW(static_cast<const wchar_t*>(nullptr)).IsEmpty());
  EXPECT_TRUE(SStringW(L"a") != L"b");
}

TEST(SString, WorksAsOrderedAndHashedKey) {
  std::map<SStringW, int> ordered{{L"b", 2}, {L"a", 1}, {L"中", 3}};
  EXPECT_EQ(ordered.begin()->first, L"a");
  EXPECT_EQ(ordered[L"中"], 3);
  std::unordered_map<SStringW, int> hashed;
  hashed[L"路径/图片.heic"] = 7;
  // The key is assembled in two steps and has its own buffer, so finding it shows that hashing and
  // equality use the text, not the pointer.
  SStringW key = L"路径/";
  key += L"图片.heic";
  EXPECT_EQ(hashed.count(key), 1u);
  EXPECT_EQ(std::hash<SStringW>()(key), std::hash<std::wstring_view>()(L"路径/图片.heic"));
}

TEST(SString, ConvertsToAndFromStandardStringsAndOtherWidth) {
  std::wstring standard = L"标准";
  SStringW s = standard;
  EXPECT_EQ(s.ToStdString(), standard);
  EXPECT_EQ(static_cast<std::wstring>(s), standard);
  const wchar_t* raw = s;
  EXPECT_STREQ(raw, L"标准");
  std::string narrow = "窄";
  SStringA a = narrow;
  EXPECT_EQ(a.ToStdString(), narrow);
  EXPECT_EQ(SOUI::S_CW2A(s), "标准");
  // The byte FF cannot occur in valid UTF-8, so it becomes the replacement character U+FFFD
  // instead of ending the conversion.
  EXPECT_EQ(SOUI::S_CA2W(SStringA("宽\xFF")), L"宽\xFFFD");
  EXPECT_TRUE(SOUI::S_CA2W(SStringA()).IsEmpty());
}

TEST(SString, RepeatedCharacterConstructor) {
  EXPECT_EQ(SStringW(L'-', 3), L"---");
  EXPECT_TRUE(SStringW(L'-', 0).IsEmpty());
  // A negative count acts like zero and gives an empty string.
  EXPECT_TRUE(SStringW(L'-', -2).IsEmpty());
}
