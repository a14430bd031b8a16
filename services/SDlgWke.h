#pragma once
// The web dialog: one of the program's web pages (About, feedback) in a web view. It starts as
// a small loading panel, fits itself to the page once it has loaded, or shows a small failure
// panel with retry, customer service and close. Pages talk back through bound script
// functions and UM_WEBDLG_COMMAND.

#include <map>
#include <string>

#include "foundation/ProductName.h"
#include "services/SWkeWebkit.h"
#include "uiext/SDlgBase.h"

#define UM_WEBDLG_COMMAND 1157

// WebDialogKind
enum { kWebDialogAbout = 5, kWebDialogFeedback = 10 };


class SDlgWke : public SOUI::SDlgBase {
 public:
  static constexpr const wchar_t* kLayout = L"LAYOUTGLOBAL:XML_WKEDLG";
  static constexpr const wchar_t* kDefaultTitle = kProductDisplayName;
  // The failure panel at 100 %: picture, line and link one under the other.
  static constexpr int kFailurePanelWidth = 220;
  static constexpr int kFailurePanelHeight = 200;

  SDlgWke();
  ~SDlgWke() override;

  void SetKind(int kind) { m_kind = kind; }
  int GetKind() const { return m_kind; }
  void SetUrl(const SOUI::SStringW& url) { m_pageUrl = url; }
  SOUI::SStringW GetUrl() const { return m_pageUrl; }
  void SetTitleAndBaseUrl(const SOUI::SStringW& title, const SOUI::SStringW& baseUrl);
  bool IsLoaded() const { return m_lastLoadState == SOUI::kLoadStateLoaded; }
  wkeWebView GetWebView() const { return m_wke ? m_wke->GetWebView() : nullptr; }
  SOUI::SWkeWebkit* GetWebViewControl() const { return m_wke; }
  void Reset();
  // Retry ("btn_flush"): the loading panel, then the page again.
  void Reload();
  bool IsLoadingShown() const { return m_loadingShown; }
  bool IsErrorShown() const;

  // The open dialog of a host window, or null.
  static SDlgWke* FromHwnd(HWND hwnd);

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override;

 protected:
  BOOL _HandleEvent(SOUI::EventArgs* evt) override;

 private:
  void OnInitDialog();
  void OnLoadState(int state);
  void OnDpiChangedMessage(WPARAM wParam, LPARAM lParam);
  void OnClose() { EndDialog(IDCANCEL); }
  void InitPage(int kind);
  void ShowLoadingView(bool show);
  void ShowErrorView(bool show);
  void HideCaption();
  void SetCorner(int corner);
  void ContactCustomerService();
  void ResizeKeepingTopLeft(int width, int height);
  void CentreOverParent();
  int Scale() const;
  SOUI::CRect RootPadding() const;

  SOUI::SWindow* m_root = nullptr;
  SOUI::SWindow* m_wndError = nullptr;
  SOUI::SWindow* m_caption = nullptr;
  SOUI::SWindow* m_wndLoading = nullptr;
  SOUI::SWkeWebkit* m_wke = nullptr;
  SOUI::SWindow* m_title = nullptr;
  bool m_initialised { false };
  SOUI::SStringW m_pageUrl;
  int m_kind { 0 };
  int m_lastLoadState { SOUI::kLoadStateFailed };
  bool m_loadingShown { false };
  // One failure event per failed page set-up, whatever the view reports for it.
  bool m_failureReported { false };
  SOUI::SStringW m_titleText { kDefaultTitle };
  SOUI::SStringW m_baseUrl;
};
