// The file-open dialog over QFileDialog and the message box over QMessageBox.

#include "win/dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QPushButton>
#include <QThread>
#include <QWindow>


#include <atomic>
#include <cstring>
#include <vector>

#include "win/error.h"
#include "win/misc.h"
#include "win/window.h"
#include "window_internal.h"

// Runs Windows-style file pickers and message boxes on Qt widgets. A caller creates the picker
// object, stores options, types, folders and a title through its setters, calls Show, and then
// reads the chosen paths back as shell items. The Qt dialog exists only while Show runs, so the
// settings and results live in the COM object between calls. Picker and message box both refuse to
// run away from the GUI thread, and both are tied to the owner window before their modal loop
// starts. The folder last visited is shared by all pickers of the run.
const CLSID CLSID_FileOpenDialog = {0xDC1C5A9C, 0xE88A, 0x4DDE, {0xA5, 0xA1, 0x60, 0xF8, 0x2A, 0x20, 0xAE, 0xF7}};
const IID IID_IFileOpenDialog = {0xD57C7288, 0xD4AD, 0x4768, {0xBE, 0x02, 0x9D, 0x96, 0x95, 0x32, 0xD9, 0x60}};
const IID IID_IFileDialog = {0x42F85136, 0xDB7E, 0x439C, {0x85, 0xF1, 0xE4, 0x07, 0x5D, 0x13, 0x5F, 0xC8}};
const IID IID_IShellItem = {0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}};
const IID IID_IShellItemArray = {0xB63EA76D, 0x1F85, 0x456F, {0xA1, 0x9C, 0x48, 0x15, 0x9E, 0xFA, 0x85, 0x8B}};

namespace {

// Qt widgets may only be used on the thread of a QApplication. The cast gives null when there is
// no application, or only a QCoreApplication without widgets, so both cases answer false.
bool GuiHere() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

QString Q(LPCWSTR s) { return s ? QString::fromWCharArray(s) : QString(); }

// The copy includes the terminator and comes from the COM task allocator, so whoever receives it
// must release it with CoTaskMemFree. Gives null when the allocation fails.
LPWSTR TaskMemCopy(const std::wstring& s) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  if (out) std::wmemcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// The folder a dialog without a given folder opens in: the last one used in this run, else
// the user's pictures, else home (never the program's working folder).
std::wstring& LastFolder() {
  // One value for the whole run, without a lock: it is touched only from Show, after the check for
  // the GUI thread.
  static std::wstring last;
  return last;
}

QString StartFolder() {
  // The remembered folder may have been removed since it was used, so it counts only while it is
  // still a directory.
  if (!LastFolder().empty() && QFileInfo(QString::fromStdWString(LastFolder())).isDir())
    return QString::fromStdWString(LastFolder());
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  return QDir::homePath();
}

// Qt's high-DPI scaling is off (one toolkit pixel is one device pixel), so its dialogs are
// scaled here as the program's own windows are: size, icons and columns fitted to the text.
void ScaleToScreen(QFileDialog& dlg, HWND owner) {
  QWidget* ownerWidget = owner ? WinGetWidget(owner) : nullptr;
  QScreen* screen = ownerWidget ? ownerWidget->screen() : QGuiApplication::primaryScreen();
  // 96 DPI is scale 1, so a screen at 144 DPI gives 1.5. Screens below 96 DPI stay at 1 and
  // nothing is shrunk.
  const double f = screen ? std::max(1.0, screen->logicalDotsPerInchX() / 96.0) : 1.0;
  if (f > 1.0) {
    // The size is raised to at least 640 x 420 before scaling and cut to the screen's free area
    // afterwards. At 1.5 the minimum becomes 960 x 630.
    dlg.resize((dlg.sizeHint().expandedTo(QSize(640, 420)) * f).boundedTo(screen->availableSize()));
    for (auto* view : dlg.findChildren<QAbstractItemView*>())
      view->setIconSize(QSize(16, 16) * f);
  }
  // Once the views are filled: every column as wide as its heading and entries need.
  QTimer::singleShot(0, &dlg, [&dlg] {
    // Runs from the event loop that exec starts. With the dialog as the timer's context object,
    // the call is dropped if the dialog is gone by then, so the captured reference cannot outlive
    // it.
    for (auto* tree : dlg.findChildren<QTreeView*>()) {
      QHeaderView* header = tree->header();
      const int count = header->count();
      // Starts at 1, so the first column keeps the width it has.
      for (int i = 1; i < count; ++i) {
        // The cast to the base class is needed because QTreeView makes its sizeHintForColumn
        // override protected, while it is public in QAbstractItemView.
        const int need = std::max(header->sectionSizeHint(i), static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(i));
        // Columns are only ever widened: one that is already wider than its contents keeps its
        // width.
        header->resizeSection(i, std::max(header->sectionSize(i), need));
      }
    }
  });
}

// Keeps a dialog above its owner without making it the owner's Qt child (a disabled owner
// would disable it too).
void StayOver(QWidget* dialog, HWND owner) {
  QWidget* ownerWidget = owner ? WinGetWidget(owner) : nullptr;
  if (!ownerWidget) return;
  // Asking for winId forces the native window into being. Without it windowHandle can still be
  // null before the first show, and there would be nothing to attach the transient parent to.
  dialog->winId();
  ownerWidget->winId();
  if (dialog->windowHandle()) dialog->windowHandle()->setTransientParent(ownerWidget->windowHandle());
}

// Reference counting shared by the COM objects here. The count starts at 1, so the code that calls
// new owns a reference and must pass it on or Release it. The destructor is protected so that
// objects end through Release, not by a direct delete from outside.
template <class Iface>
class ComObject : public Iface {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// An absolute path in the form of a shell item. The path is fixed at construction and is not
// checked against the disk.
class ShellItem final : public ComObject<IShellItem> {
 public:
  explicit ShellItem(std::wstring path) : path_(std::move(path)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellItem) {
      *object = static_cast<IShellItem*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN form, LPWSTR* name) override {
    if (!name) return E_POINTER;
    std::wstring text = path_;
    // These two forms want only the last part: "/home/u/a.png" gives "a.png". All other forms get
    // the full path.
    if (form == SIGDN_NORMALDISPLAY || form == SIGDN_PARENTRELATIVEPARSING) {
      text = QFileInfo(QString::fromStdWString(path_)).fileName().toStdWString();
      if (text.empty()) text = path_;  // the root
    }
    *name = TaskMemCopy(text);
    return *name ? S_OK : E_OUTOFMEMORY;
  }

  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

// Holds its own copy of the chosen paths, so a later Show on the dialog does not change an array
// already handed out.
class ShellItemArray final : public ComObject<IShellItemArray> {
 public:
  explicit ShellItemArray(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellItemArray) {
      *object = static_cast<IShellItemArray*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<DWORD>(paths_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetItemAt(DWORD index, IShellItem** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // The output is already null here, so a caller that ignores the error does not keep a stale
    // pointer. With two paths, the valid indexes are 0 and 1.
    if (index >= paths_.size()) return E_INVALIDARG;
    *item = new ShellItem(paths_[index]);
    return S_OK;
  }

 private:
  std::vector<std::wstring> paths_;
};

// Asks through the interface rather than casting to ShellItem, so an item of another
// implementation works too. A null item or a failed call gives an empty path, which the folder
// setters store as "no folder set".
std::wstring PathOf(IShellItem* item) {
  if (!item) return {};
  LPWSTR name = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || !name) return {};
  std::wstring out(name);
  CoTaskMemFree(name);
  return out;
}

// Qt's own dialog can select several folders once its views allow extended selection.
void AllowSeveralFolders(QFileDialog& dlg) {
  // Relies on the object names Qt gives the two file views in its own dialog, so the native dialog
  // must be switched off. Call it after setFileMode, which sets the views' selection mode itself.
  for (auto* view : dlg.findChildren<QAbstractItemView*>()) {
    if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
      view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
}

// The setters only store values; Show turns them into a fresh QFileDialog each time, so a change
// takes effect at the next Show. One object can be shown repeatedly, and each Show replaces the
// previous results.
class FileOpenDialog final : public ComObject<IFileOpenDialog> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IFileDialog || riid == IID_IFileOpenDialog) {
      *object = static_cast<IFileOpenDialog*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE Show(HWND owner) override {
    if (!GuiHere()) return E_UNEXPECTED;
    // Cleared before the dialog opens, so after a cancelled Show GetResult and GetResults fail
    // instead of returning the previous choice.
    results_.clear();
    QFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setWindowModality(Qt::ApplicationModal);
    if (!title_.empty()) dlg.setWindowTitle(QString::fromStdWString(title_));
    // A folder from SetFolder wins over one from SetDefaultFolder; StartFolder is asked only when
    // both are empty.
    const std::wstring start = !folder_.empty() ? folder_ : defaultFolder_;
    dlg.setDirectory(start.empty() ? StartFolder() : QString::fromStdWString(start));
    const bool many = options_ & FOS_ALLOWMULTISELECT;
    if (options_ & FOS_PICKFOLDERS) {
      dlg.setFileMode(QFileDialog::Directory);
      dlg.setOption(QFileDialog::ShowDirsOnly);
      if (many) AllowSeveralFolders(dlg);
    } else {
      // Multiple selection is tested first, and ExistingFiles accepts only files that exist.
      // AnyFile, which lets the user type a new name, is left for a single choice without
      // FOS_FILEMUSTEXIST.
      dlg.setFileMode(many ? QFileDialog::ExistingFiles
                           : (options_ & FOS_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
      QStringList filters;
      for (auto& [name, spec] : types_)
        filters << QString::fromStdWString(name) + " (" + QString::fromStdWString(WinFilterSpecToPatterns(spec.c_str())) + ")";
      if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // The index counts from 1 as in Windows: 2 selects filters[1]. Zero or a number past the
        // end leaves Qt's own choice in place.
        if (typeIndex_ >= 1 && typeIndex_ <= static_cast<UINT>(filters.size())) dlg.selectNameFilter(filters[typeIndex_ - 1]);
      }
    }
    // Windows matches file types without regard to case ("*.jpg" shows "IMG.JPG").
    dlg.setFilter(dlg.filter() & ~QDir::CaseSensitive);
    if (options_ & FOS_FORCESHOWHIDDEN) dlg.setFilter(dlg.filter() | QDir::Hidden);
    if (!fileName_.empty()) dlg.selectFile(QString::fromStdWString(fileName_));
    StayOver(&dlg, owner);
    ScaleToScreen(dlg, owner);
    winimpl::CancelModes();
    const int answer = dlg.exec();
    // Stored before the answer is looked at, so a cancelled dialog also leaves its folder as the
    // next starting point.
    LastFolder() = dlg.directory().absolutePath().toStdWString();
    if (answer != QDialog::Accepted) return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    const bool mustExist = options_ & (FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_PICKFOLDERS);
    for (const QString& f : dlg.selectedFiles()) {
      QFileInfo info(f);
      // Entries that fail the checks are skipped one by one, so the remaining entries of a
      // multiple selection still count.
      if (mustExist && !info.exists()) continue;
      if ((options_ & FOS_PICKFOLDERS) && !info.isDir()) continue;
      results_.push_back(QDir::cleanPath(info.absoluteFilePath()).toStdWString());
      if (!many) break;
    }
    // Next time the chooser starts where this choice lies.
    if (!results_.empty()) LastFolder() = QFileInfo(QString::fromStdWString(results_[0])).absolutePath().toStdWString();
    // Turns the selected filter back into the one-based number that GetFileTypeIndex reports. A
    // filter not found in the list gives -1 and leaves the stored index alone.
    const int chosen = static_cast<int>(dlg.nameFilters().indexOf(dlg.selectedNameFilter()));
    if (chosen >= 0) typeIndex_ = static_cast<UINT>(chosen + 1);
    // An accepted dialog whose entries were all skipped counts as cancelled, so S_OK means there
    // is at least one result.
    return results_.empty() ? HRESULT_FROM_WIN32(ERROR_CANCELLED) : S_OK;
  }

  // Arguments are checked before the old list is dropped, so a rejected call changes nothing. The
  // strings are copied and the caller's array need not outlive the call. A missing pattern becomes
  // "*", and a count of 0 clears the list.
  HRESULT STDMETHODCALLTYPE SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) override {
    if (count && !types) return E_INVALIDARG;
    types_.clear();
    for (UINT i = 0; i < count; ++i)
      types_.emplace_back(types[i].pszName ? types[i].pszName : L"", types[i].pszSpec ? types[i].pszSpec : L"*");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT index) override {
    typeIndex_ = index;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT* index) override {
    if (!index) return E_POINTER;
    *index = typeIndex_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOptions(DWORD options) override {
    // Replaces the whole set, defaults included. To add one flag, read the current value with
    // GetOptions and pass back the combination.
    options_ = options;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOptions(DWORD* options) override {
    if (!options) return E_POINTER;
    *options = options_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem* folder) override {
    defaultFolder_ = PathOf(folder);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* folder) override {
    folder_ = PathOf(folder);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR name) override {
    fileName_ = name ? name : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR title) override {
    title_ = title ? title : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResult(IShellItem** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // Fails until a Show has succeeded. On success the new item's first reference belongs to the
    // caller, who must Release it.
    if (results_.empty()) return E_UNEXPECTED;
    *item = new ShellItem(results_.front());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray** items) override {
    if (!items) return E_POINTER;
    *items = nullptr;
    if (results_.empty()) return E_UNEXPECTED;
    *items = new ShellItemArray(results_);
    return S_OK;
  }

 private:
  DWORD options_ = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST;  // an open dialog's defaults
  std::vector<std::pair<std::wstring, std::wstring>> types_;
  UINT typeIndex_ = 1;
  std::wstring folder_;
  std::wstring defaultFolder_;
  std::wstring fileName_;
  std::wstring title_;
  std::vector<std::wstring> results_;
};

}  // namespace

// The object starts with one reference and QueryInterface adds the caller's. The Release then
// drops the first one: the caller is left as sole owner on success, and the object is destroyed
// when the interface is refused.
HRESULT WinCreateFileOpenDialog(REFIID iid, void** object) {
  auto* dlg = new FileOpenDialog;
  const HRESULT hr = dlg->QueryInterface(iid, object);
  dlg->Release();
  return hr;
}

HRESULT SHCreateItemFromParsingName(LPCWSTR path, void*, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Accepts absolute paths only: L"/home/u" passes, while L"pics" and an empty string are refused.
  // Whether anything exists at the path is not checked.
  if (!path || path[0] != L'/') return E_INVALIDARG;
  auto* item = new ShellItem(path);
  const HRESULT hr = item->QueryInterface(iid, object);
  item->Release();
  return hr;
}

// Windows separates patterns with semicolons, Qt name filters with spaces: "*.jpg; *.png" becomes
// "*.jpg *.png". Empty parts are dropped, and a null spec gives an empty string.
std::wstring WinFilterSpecToPatterns(LPCWSTR spec) {
  QStringList patterns;
  for (const QString& p : Q(spec).split(';', Qt::SkipEmptyParts)) {
    const QString t = p.trimmed();
    if (!t.isEmpty()) patterns << t;
  }
  return patterns.join(' ').toStdWString();
}

int WinShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // MessageBoxW and MessageBoxA take 0 as "no box was shown" and write to standard error instead.
  // Each button id returned below must therefore be nonzero.
  if (!GuiHere()) return 0;
  winimpl::CancelModes();
  QMessageBox box;
  // Only a null caption becomes "Error"; an empty one stays empty.
  box.setWindowTitle(caption ? Q(caption) : QStringLiteral("Error"));
  box.setText(Q(text));
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  // Pairs each Qt button with the Windows id to return. The vector keeps the Windows order, which
  // the default-button number relies on, whatever order Qt lays the buttons out in.
  struct Choice {
    QAbstractButton* button;
    int id;
  };
  std::vector<Choice> choices;
  auto add = [&](QMessageBox::StandardButton b, int id) { choices.push_back({box.addButton(b), id}); };
  auto addCustom = [&](const char* label, QMessageBox::ButtonRole role, int id) {
    choices.push_back({box.addButton(QString::fromUtf8(label), role), id});
  };
  // The answer when the box is closed without pressing a button. Types that have no Cancel button
  // must replace it with an id they do offer.
  int escape = IDCANCEL;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: add(QMessageBox::Ok, IDOK); add(QMessageBox::Cancel, IDCANCEL); break;
    case MB_ABORTRETRYIGNORE:
      add(QMessageBox::Abort, IDABORT); add(QMessageBox::Retry, IDRETRY); add(QMessageBox::Ignore, IDIGNORE);
      escape = IDABORT;
      break;
    case MB_YESNOCANCEL: add(QMessageBox::Yes, IDYES); add(QMessageBox::No, IDNO); add(QMessageBox::Cancel, IDCANCEL); break;
    case MB_YESNO:
      add(QMessageBox::Yes, IDYES); add(QMessageBox::No, IDNO);
      escape = IDNO;
      break;
    case MB_RETRYCANCEL: add(QMessageBox::Retry, IDRETRY); add(QMessageBox::Cancel, IDCANCEL); break;
    case MB_CANCELTRYCONTINUE:
      add(QMessageBox::Cancel, IDCANCEL);
      // Qt has no standard buttons for these two, so they are added with a label and a role.
      addCustom("Try Again", QMessageBox::AcceptRole, IDTRYAGAIN);
      addCustom("Continue", QMessageBox::AcceptRole, IDCONTINUE);
      break;
    default:
      add(QMessageBox::Ok, IDOK);
      escape = IDOK;
      break;
  }
  // The default button number sits in bits 8 and 9, counted from 0: MB_DEFBUTTON2 is 0x100 and
  // gives 1, the second button. If the box has fewer buttons, as with 0x100 on a lone OK, the
  // first is used.
  const size_t def = ((type >> 8) & 0x3) < choices.size() ? ((type >> 8) & 0x3) : 0;
  if (auto* pb = qobject_cast<QPushButton*>(choices[def].button)) box.setDefaultButton(pb);
  for (auto& c : choices)
    if (c.id == escape) box.setEscapeButton(c.button);
  if (type & (MB_SYSTEMMODAL | MB_TOPMOST)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setWindowModality(Qt::ApplicationModal);
  StayOver(&box, owner);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (auto& c : choices)
    if (c.button == clicked) return c.id;
  return escape;
}

// Returns the language on success and 0 when it is not one of those listed, when its translation
// cannot be loaded, or away from the GUI thread.
LANGID SetThreadUILanguage(LANGID lang) {
  // Qt's dialogs (file choosers, message box buttons) speak the program's language, with
  // Qt's own translations of it.
  static QTranslator* installed = nullptr;
  if (!GuiHere()) return 0;
  const char* locale = nullptr;
  switch (lang) {
    case 0x0804: locale = "zh_CN"; break;
    case 0x0404: locale = "zh_TW"; break;
    case 0x0409: locale = "en"; break;
    default: return 0;
  }
  // The old translator is taken out before it is deleted, and before the early return for English,
  // so that switching from Chinese back to English really removes the Chinese texts.
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  if (std::strcmp(locale, "en") == 0) return lang;  // Qt's own texts are English
  auto* t = new QTranslator;
  // For "zh_CN" this loads "qtbase_zh_CN" from Qt's translations folder.
  if (!t->load(QStringLiteral("qtbase_") + QLatin1String(locale), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return 0;
  }
  QCoreApplication::installTranslator(t);
  // Installing does not hand over ownership, so the pointer is kept for the next change of
  // language to remove and delete.
  installed = t;
  return lang;
}
