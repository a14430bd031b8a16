#pragma once
// The shell's file-open dialog and the system message box.
//
// IFileOpenDialog is a Qt file dialog (Qt's own, not the desktop's, because the desktop
// dialogs cannot pick several folders at once). File types match without regard to case,
// as on Windows. The message box is a QMessageBox when a QApplication runs on the calling
// thread, otherwise the text goes to standard error (MessageBoxW in misc.h). Opening folders
// and showing files in the file manager is ShellExecuteW's "explorer.exe" (shell.h).

#include <string>

#include "win/ole.h"
#include "win/types.h"

struct IShellItem;
struct IShellItemArray;

extern const CLSID CLSID_FileOpenDialog;
extern const IID IID_IFileOpenDialog;
extern const IID IID_IFileDialog;
extern const IID IID_IShellItem;
extern const IID IID_IShellItemArray;

typedef enum _SIGDN {
  SIGDN_NORMALDISPLAY = 0,
  SIGDN_PARENTRELATIVEPARSING = (int)0x80018001,
  SIGDN_DESKTOPABSOLUTEPARSING = (int)0x80028000,
  SIGDN_FILESYSPATH = (int)0x80058000,
} SIGDN;

typedef struct _COMDLG_FILTERSPEC {
  LPCWSTR pszName;
  LPCWSTR pszSpec;  // "*.jpg;*.jpeg"
} COMDLG_FILTERSPEC;

#define FOS_OVERWRITEPROMPT 0x00000002
#define FOS_STRICTFILETYPES 0x00000004
#define FOS_NOCHANGEDIR 0x00000008
#define FOS_PICKFOLDERS 0x00000020
#define FOS_FORCEFILESYSTEM 0x00000040
#define FOS_ALLNONSTORAGEITEMS 0x00000080
#define FOS_NOVALIDATE 0x00000100
#define FOS_ALLOWMULTISELECT 0x00000200
#define FOS_PATHMUSTEXIST 0x00000800
#define FOS_FILEMUSTEXIST 0x00001000
#define FOS_CREATEPROMPT 0x00002000
#define FOS_NOREADONLYRETURN 0x00008000
#define FOS_HIDEPINNEDPLACES 0x00040000
#define FOS_DONTADDTORECENT 0x02000000
#define FOS_FORCESHOWHIDDEN 0x10000000

// A file-system item. Display names are CoTaskMemAlloc'd; free them with CoTaskMemFree.
struct IShellItem : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN form, LPWSTR* name) = 0;

 protected:
  ~IShellItem() = default;
};

struct IShellItemArray : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetItemAt(DWORD index, IShellItem** item) = 0;

 protected:
  ~IShellItemArray() = default;
};

struct IFileDialog : IUnknown {
  // Runs the dialog modally over owner; HRESULT_FROM_WIN32(ERROR_CANCELLED) when cancelled.
  virtual HRESULT STDMETHODCALLTYPE Show(HWND owner) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT index) = 0;  // 1-based
  virtual HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT* index) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOptions(DWORD options) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptions(DWORD* options) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem* folder) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* folder) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR title) = 0;
  // The first chosen item.
  virtual HRESULT STDMETHODCALLTYPE GetResult(IShellItem** item) = 0;

 protected:
  ~IFileDialog() = default;
};

struct IFileOpenDialog : IFileDialog {
  // Every chosen item, in the dialog's order.
  virtual HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray** items) = 0;

 protected:
  ~IFileOpenDialog() = default;
};

// An item for an absolute path (which need not exist).
HRESULT SHCreateItemFromParsingName(LPCWSTR path, void* bindContext, REFIID iid, void** object);

// The user-interface language of the dialogs the layer shows (0x0804 Chinese (PRC), 0x0404
// Chinese (Taiwan), 0x0409 English): Qt's translations for it are loaded. Returns the language,
// 0 when it is unknown or its translations are not installed. GUI thread only.
LANGID SetThreadUILanguage(LANGID lang);

// --- Linux layer ---

// The message box behind MessageBoxW: the ID* code of the pressed button, or 0 when no GUI
// application runs on this thread (the caller then writes to standard error).
int WinShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Qt name-filter patterns for a Windows type spec ("*.JPG;*.png" -> "*.JPG *.png"); the
// dialog matches them without regard to case.
std::wstring WinFilterSpecToPatterns(LPCWSTR spec);
