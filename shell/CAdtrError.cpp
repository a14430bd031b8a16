#include "shell/CAdtrError.h"

#include "soui/SApplication.h"
#include "soui/SColor.h"
#include "soui/SEvents.h"
#include "soui/SRichEdit.h"
#include "soui/SSkin.h"
#include "uiext/Translated.h"

#include <iterator>

using namespace SOUI;

namespace {

constexpr COLORREF kHeadingText = RGBA(0x43, 0x44, 0x60, 0xFF);
constexpr COLORREF kFileText = RGBA(0x99, 0xA6, 0xB6, 0xFF);
constexpr COLORREF kFileHoverText = RGBA(0x7A, 0x85, 0x92, 0xFF);

}  // namespace

CAdtrError::CAdtrError() {
  static const wchar_t* const kTexts[] = {L"不兼容该文件格式", L"已存在文件", L"解析失败",
                                          L"导入文件宽或高大于7000像素", L"导入的SVG格式不能超过90M",
                                          L"文件转换错误", L"不是普通文件", L"无法打开文件"};
  for (int32_t code = 0; code < static_cast<int32_t>(std::size(kTexts)); ++code) m_codeTexts[code] = Translated(kTexts[code]);
  m_codeTexts[kErrBrokenLink] = Translated(L"链接无效或循环，已跳过");
  m_codeTexts[kErrPathTooLong] = Translated(L"路径过长，已跳过");
  m_codeTexts[kErrFolderUnreadable] = Translated(L"文件夹无法读取，已跳过");
  m_codeTexts[kErrSourceGone] = Translated(L"源文件已不存在（已被删除或移动）");
  m_counts.assign(static_cast<size_t>(m_codeTexts.rbegin()->first) + 1, 0);
}

SStringW CAdtrError::CodeText(int32_t code) const {
  auto found = m_codeTexts.find(code);
  return found == m_codeTexts.end() ? SStringW() : found->second;
}

void CAdtrError::AddError(int32_t code, const SStringW& path, const SStringW& detail) {
  if (m_codeTexts.count(code) == 0) return;  // no group to put it in
  auto insert = [this](const ErrorRow& row) {
    size_t position = 0;
    for (int32_t c = 0; c <= row.code; ++c) position += static_cast<size_t>(m_counts[c]);
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(position), row);
    ++m_counts[row.code];
  };
  if (m_counts[code] == 0) insert(ErrorRow{code, CodeText(code), 1, SStringW()});
  insert(ErrorRow{code, path, 0, detail});
}

void CAdtrError::Reset() {
  m_rows.clear();
  m_counts.assign(m_counts.size(), 0);
  notifyDataSetChanged();
}

int CAdtrError::getItemViewType(int position) {
  if (position < 0 || position >= getCount()) return 0;
  return m_rows[static_cast<size_t>(position)].heading ? 1 : 0;
}

SStringW CAdtrError::GetColumnName(int column) const {
  SStringW name;
  name.Format(L"error_col_%d", column);
  return name;
}

void CAdtrError::getView(int position, SWindow* item, pugi::xml_node xmlTemplate) {
  if (!item || position < 0 || position >= getCount()) return;
  // A reused window keeps its children, so the template is expanded once.
  if (item->GetChildrenCount() == 0) item->CreateChildren(xmlTemplate);
  const ErrorRow& row = m_rows[static_cast<size_t>(position)];
  const bool heading = row.heading != 0;
  auto* text = item->FindChildByName2<SRichEdit>(L"text_list_item");
  SWindow* label = item->FindChildByName(L"label_list_item");
  SWindow* fail = item->FindChildByName(L"fail_list_item");
  item->SetAttribute(SStringW(L"size"), SStringW(heading ? L"-2,38" : L"-2,28"), FALSE);
  if (label) label->SetVisible(heading ? TRUE : FALSE);
  // Item windows are reused across rows: the icon and its tip follow the row bound now.
  if (fail) {
    const bool failed = !heading && !row.detail.IsEmpty();
    fail->SetVisible(failed ? TRUE : FALSE);
    fail->SetToolTipText(failed ? row.detail : SStringW());
  }
  if (!text) return;
  text->SetWindowText(row.text);
  text->SetToolTipText(row.text);
  // A muted event set keeps OnEditStateChanged from giving a heading the file colours.
  text->GetEventSet()->setMutedState(heading);
  text->EnableWindow(heading ? FALSE : TRUE);
  text->SetDefaultTextColor(heading ? kHeadingText : kFileText);
  text->SubscribeEvent(EventSwndStateChanged::EventID, Subscriber(&CAdtrError::OnEditStateChanged, this));
}

BOOL CAdtrError::OnEditStateChanged(EventArgs* evt) {
  auto* changed = static_cast<EventSwndStateChanged*>(evt);
  auto* text = dynamic_cast<SRichEdit*>(evt->sender);
  if (!text) return FALSE;
  text->SetDefaultTextColor((changed->dwNewState & WndState_Hover) ? kFileHoverText : kFileText);
  return TRUE;
}
