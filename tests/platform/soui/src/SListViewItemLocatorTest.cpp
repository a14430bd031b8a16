/*
 * Checks the arithmetic that maps list rows to pixel positions and back, without any window. One
 * locator gives every row the same scaled height, the other starts from a default and stores
 * measured heights until the data set changes. Both take their row count from a small adapter,
 * whose own observer list is tested separately.
 */
#include "soui/SListViewItemLocator.h"

#include <gtest/gtest.h>

#include "ControlFixture.h"

namespace {

using namespace SOUI;

class CountAdapter : public SAdapterBase {
 public:
  explicit CountAdapter(int count) : m_count(count) {}
  int getCount() override { return m_count; }
  void getView(int, SWindow*, pugi::xml_node) override {}
  // Public so that a test can change the row count behind a locator's back and then notify it.
  int m_count;
};

class Observer : public TObjRefImpl<ILvDataSetObserver> {
 public:
  void onChanged() override { log.push_back(L'c'); }
  void onInvalidated() override { log.push_back(L'i'); }
  // Logs the index as one digit, which is readable for items 0 to 9 only.
  void OnItemChanged(int iItem) override { log.push_back(static_cast<wchar_t>(L'0' + iItem)); }
  std::wstring log;
};

TEST(SListViewItemLocatorTest, FixedRowsMapIndexesAndPositions) {
  SAutoRefPtr<CountAdapter> adapter;
  adapter.Attach(new CountAdapter(5));
  SAutoRefPtr<SListViewItemLocatorFix> fix;
  fix.Attach(new SListViewItemLocatorFix(SLayoutSize(40.0f, SLayoutSize::dp), SLayoutSize(2.0f, SLayoutSize::dp)));
  fix->SetAdapter(adapter);
  struct Case {
    int scale;
    int position;
    int item;
    int total;
  };
  // At 100 a row takes 40 plus a 2-pixel divider, with none after the last: 5 * 40 + 4 * 2 = 208.
  // Position 41 is in the divider and counts for the row above it. At 150 the step is 60 + 3, so
  // 63 starts item 1.
  const Case cases[] = {{100, 0, 0, 208}, {100, 41, 0, 208}, {100, 42, 1, 208}, {100, 209, -1, 208},
                        {100, -1, -1, 208}, {150, 63, 1, 312}};
  for (const Case& c : cases) {
    // A new scale takes effect without setting the adapter again.
    fix->SetScale(c.scale);
    EXPECT_EQ(fix->Position2Item(c.position), c.item) << c.scale << " " << c.position;
    EXPECT_EQ(fix->GetTotalHeight(), c.total) << c.scale;
  }
  fix->SetScale(100);
  EXPECT_EQ(fix->Item2Position(3), 126);
  EXPECT_TRUE(fix->IsFixHeight());
}

TEST(SListViewItemLocatorTest, FlexRowsUseMeasuredHeightsAndForgetThemOnChange) {
  SAutoRefPtr<CountAdapter> adapter;
  adapter.Attach(new CountAdapter(3));
  SAutoRefPtr<SListViewItemLocatorFlex> flex;
  flex.Attach(new SListViewItemLocatorFlex(SLayoutSize(30.0f, SLayoutSize::px), SLayoutSize(1.0f, SLayoutSize::px)));
  flex->SetAdapter(adapter);
  EXPECT_EQ(flex->GetTotalHeight(), 92);
  flex->SetItemHeight(1, 60);
  // 30 + 1 + 60 + 1 = 92. Position 91 is the divider under item 1 and still belongs to that item.
  EXPECT_EQ(flex->Item2Position(2), 92);
  EXPECT_EQ(flex->Position2Item(40), 1);
  EXPECT_EQ(flex->Position2Item(91), 1);
  EXPECT_EQ(flex->Position2Item(92), 2);
  EXPECT_EQ(flex->GetTotalHeight(), 122);
  adapter->m_count = 4;
  flex->OnDataSetChanged();
  // The measured 60 is dropped for the default 30, and four rows with three dividers make 123.
  EXPECT_EQ(flex->GetItemHeight(1), 30);
  EXPECT_EQ(flex->GetTotalHeight(), 123);
}

TEST(SListViewItemLocatorTest, AdapterTellsEveryObserverOnceAndTakesThemBack) {
  SAutoRefPtr<CountAdapter> adapter;
  adapter.Attach(new CountAdapter(2));
  SAutoRefPtr<Observer> a, b;
  a.Attach(new Observer);
  b.Attach(new Observer);
  adapter->registerDataSetObserver(a);
  adapter->registerDataSetObserver(a);  // once only
  adapter->registerDataSetObserver(b);
  adapter->notifyDataSetChanged();
  adapter->notifyItemDataChanged(1);
  adapter->unregisterDataSetObserver(b);
  adapter->notifyDataSetInvalidated();
  EXPECT_EQ(a->log, L"c1i");
  // The last notification came after b was removed, so its log lacks the final letter.
  EXPECT_EQ(b->log, L"c1");
  EXPECT_FALSE(adapter->isEmpty());
}

}  // namespace
