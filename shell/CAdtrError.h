#pragma once
// The error list: refused and failed files grouped by reason, each group under a heading row,
// groups in code order, files in the order they came. A list-view adapter: heading and file
// rows are two view types, so they never share an item window.

#include <map>
#include <vector>

#include "shell/ErrorRow.h"
#include "soui/SAdapterBase.h"

class CAdtrError : public SOUI::SAdapterBase {
 public:
  static constexpr int kModeImport = 0;
  static constexpr int kModeExport = 1;

  CAdtrError();
  ~CAdtrError() override = default;

  void AddError(int32_t code, const SOUI::SStringW& path, const SOUI::SStringW& detail = SOUI::SStringW());
  void Reset();
  void SetMode(int32_t mode) { m_mode = mode; }
  int32_t GetMode() const { return m_mode; }
  void SetSuccessCount(int32_t count) { m_successes = count; }
  int32_t GetSuccessCount() const { return m_successes; }
  const std::vector<ErrorRow>& Rows() const { return m_rows; }
  SOUI::SStringW CodeText(int32_t code) const;

  int getCount() override { return static_cast<int>(m_rows.size()); }
  void getView(int position, SOUI::SWindow* item, pugi::xml_node xmlTemplate) override;
  int getViewTypeCount() override { return 2; }
  int getItemViewType(int position, DWORD) override { return getItemViewType(position); }
  virtual int getItemViewType(int position);
  virtual SOUI::SStringW GetColumnName(int column) const;

 private:
  BOOL OnEditStateChanged(SOUI::EventArgs* evt);

  std::map<int32_t, SOUI::SStringW> m_codeTexts;
  std::vector<ErrorRow> m_rows;
  std::vector<int32_t> m_counts;  // rows (heading included) per code
  int32_t m_mode { kModeImport };
  int32_t m_successes { 0 };
};
