/*
 * Finds named resources (raw bytes, XML, images, icons) through a list of providers and turns
 * their bytes into objects. One provider answers from a table compiled into the program, the other
 * from a folder described by an index file; both use an upper-case key, so lookups ignore case.
 * SResProviderMgr asks its providers newest first. Its loaders fetch the bytes into a vector and
 * pass them to pugixml, the render factory or Qt's image reader. Compiled tables must be
 * registered, and a folder provider's Init must have read its index, before their resources can be
 * found.
 */
#include "soui/SResProvider.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <cwchar>

#include <pugixml.hpp>

#include "soui/SApplication.h"
#include "soui/SObject.h"
#include "win/gdi.h"

namespace SOUI {
namespace {

// Compiled resources: "TYPE:NAME" in upper case -> bytes. Filled before main() by the
// generated tables, read afterwards only.
std::map<SStringW, std::pair<const unsigned char*, size_t>>& CompiledTable() {
  // A function-local static is built on first use, so a table registered from another unit's
  // static initialiser finds the map ready whatever the initialisation order.
  static std::map<SStringW, std::pair<const unsigned char*, size_t>> table;
  return table;
}

// Both arguments must be non-null; the callers test that first. Type img and name Close give
// IMG:CLOSE. Stored keys go through the same upper-casing, so a key built without it would not
// match.
SStringW ResKey(const wchar_t* type, const wchar_t* name) {
  SStringW key = SStringW(type) + L":" + SStringW(name);
  key.MakeUpper();
  return key;
}

// The result points into the map, whose nodes stay in place when entries are added. Null stands
// for a missing entry as well as for a null argument.
const std::pair<const unsigned char*, size_t>* FindCompiled(const wchar_t* type, const wchar_t* name) {
  if (!type || !name) return nullptr;
  auto& table = CompiledTable();
  auto it = table.find(ResKey(type, name));
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace

// Stores the data pointers, not the bytes, so the arrays must outlive every lookup. A key
// registered twice keeps the later entry.
void SRegisterCompiledResources(const SCompiledResource* table, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    SStringW key = S_CA2W(SStringA(table[i].type), CP_UTF8) + L":" + S_CA2W(SStringA(table[i].name), CP_UTF8);
    key.MakeUpper();
    CompiledTable()[key] = {table[i].data, table[i].size};
  }
}

// Splits at the first colon, so IMG:a:b gives type IMG and name a:b. Without a colon it fails
// before touching the outputs, and the caller may then fill them itself.
BOOL ParseResID(const SStringW& resId, SStringW& type, SStringW& name) {
  int colon = resId.Find(L':');
  if (colon < 0) return FALSE;
  type = resId.Left(colon);
  name = resId.Mid(colon + 1);
  return TRUE;
}

BOOL SResProviderPE::Init(WPARAM, LPARAM) { return TRUE; }

BOOL SResProviderPE::HasResource(const wchar_t* type, const wchar_t* name) {
  return FindCompiled(type, name) != nullptr;
}

// Zero is returned both for a missing resource and for an empty one; HasResource tells them apart.
size_t SResProviderPE::GetRawBufferSize(const wchar_t* type, const wchar_t* name) {
  const auto* entry = FindCompiled(type, name);
  return entry ? entry->second : 0;
}

// Fails without writing when the buffer is too small. A larger buffer is fine: only the resource's
// own length is copied and the rest stays as it was.
BOOL SResProviderPE::GetRawBuffer(const wchar_t* type, const wchar_t* name, void* buffer, size_t size) {
  const auto* entry = FindCompiled(type, name);
  if (!entry || size < entry->second) return FALSE;
  std::memcpy(buffer, entry->first, entry->second);
  return TRUE;
}

// The first parameter carries a pointer to the folder's wide-character path. Fails when that is
// null or when uires.idx cannot be opened in the folder.
BOOL SResProviderFiles::Init(WPARAM wParam, LPARAM) {
  const wchar_t* folder = reinterpret_cast<const wchar_t*>(wParam);
  if (!folder) return FALSE;
  m_folder = S_CW2A(SStringW(folder), CP_UTF8);
  // PathOf joins folder and file name directly, so the slash has to be present here. An empty
  // folder stays empty and makes the paths relative to the working directory.
  if (!m_folder.IsEmpty() && m_folder[m_folder.GetLength() - 1] != '/') m_folder += "/";
  QFile index(QString::fromUtf8(m_folder.c_str()) + "uires.idx");
  if (!index.open(QIODevice::ReadOnly)) return FALSE;
  // Done only once the index is open, so a repeated Init replaces the entries instead of adding to
  // them.
  m_files.clear();
  while (!index.atEnd()) {
    QString line = QString::fromUtf8(index.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    QStringList parts = line.split(QRegularExpression("\\s+"));
    // An entry needs a type, a name and a path; shorter lines are skipped without failing the
    // load.
    if (parts.size() < 3) continue;
    SStringW key = SStringW(parts[0].toStdWString()) + L":" + SStringW(parts[1].toStdWString());
    key.MakeUpper();
    // Everything after the second field is the path, joined again with single spaces. The line
    // "IMG logo my pic.png" maps IMG:LOGO to "my pic.png".
    m_files[key] = SStringA(parts.mid(2).join(' ').toUtf8().constData());
  }
  return TRUE;
}

SStringA SResProviderFiles::PathOf(const wchar_t* type, const wchar_t* name) const {
  if (!type || !name) return SStringA();
  auto it = m_files.find(ResKey(type, name));
  if (it == m_files.end()) return SStringA();
  return m_folder + it->second;
}

// Needs both an index entry and the file on disk. If the file is gone, the manager moves on to its
// next provider.
BOOL SResProviderFiles::HasResource(const wchar_t* type, const wchar_t* name) {
  SStringA path = PathOf(type, name);
  return !path.IsEmpty() && QFile::exists(QString::fromUtf8(path.c_str()));
}

size_t SResProviderFiles::GetRawBufferSize(const wchar_t* type, const wchar_t* name) {
  SStringA path = PathOf(type, name);
  if (path.IsEmpty()) return 0;
  QFile file(QString::fromUtf8(path.c_str()));
  return file.exists() ? static_cast<size_t>(file.size()) : 0;
}

// The length is compared with the buffer before anything is read, so a file that does not fit
// leaves the buffer untouched.
BOOL SResProviderFiles::GetRawBuffer(const wchar_t* type, const wchar_t* name, void* buffer, size_t size) {
  SStringA path = PathOf(type, name);
  if (path.IsEmpty()) return FALSE;
  QFile file(QString::fromUtf8(path.c_str()));
  if (!file.open(QIODevice::ReadOnly) || static_cast<size_t>(file.size()) > size) return FALSE;
  QByteArray bytes = file.readAll();
  std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
  return TRUE;
}

SResProviderMgr::~SResProviderMgr() { RemoveAllResProviders(); }

void SResProviderMgr::AddResProvider(IResProvider* provider, const wchar_t* uidef) {
  if (!provider) return;
  // Adding at the front lets a later provider override resources of the same type and name in
  // earlier ones.
  m_providers.push_front(provider);
  // The provider is already in the list at this point, so a lookup made while the definition loads
  // can reach it.
  if (uidef && *uidef) OnUiDefLoaded(provider, SStringW(uidef));
}

void SResProviderMgr::RemoveResProvider(IResProvider* provider) {
  for (auto it = m_providers.begin(); it != m_providers.end(); ++it) {
    if (*it == provider) {
      m_providers.erase(it);
      return;
    }
  }
}

void SResProviderMgr::RemoveAllResProviders() {
  m_providers.clear();
}

IResProvider* SResProviderMgr::GetHeadResProvider() const {
  return m_providers.empty() ? nullptr : m_providers.front();
}

// The first provider that has the resource wins. The size and byte getters both come through here,
// so they agree on the source as long as the list and the resource do not change between the
// calls.
IResProvider* SResProviderMgr::FindProvider(const wchar_t* type, const wchar_t* name) const {
  for (IResProvider* provider : m_providers)
    if (provider->HasResource(type, name)) return provider;
  return nullptr;
}

BOOL SResProviderMgr::HasResource(const wchar_t* type, const wchar_t* name) const {
  return FindProvider(type, name) != nullptr;
}

size_t SResProviderMgr::GetRawBufferSize(const wchar_t* type, const wchar_t* name) const {
  IResProvider* provider = FindProvider(type, name);
  return provider ? provider->GetRawBufferSize(type, name) : 0;
}

BOOL SResProviderMgr::GetRawBuffer(const wchar_t* type, const wchar_t* name, void* buffer, size_t size) const {
  IResProvider* provider = FindProvider(type, name);
  return provider ? provider->GetRawBuffer(type, name, buffer, size) : FALSE;
}

BOOL SResProviderMgr::GetRawBuffer(const wchar_t* type, const wchar_t* name, std::vector<BYTE>& data) const {
  IResProvider* provider = FindProvider(type, name);
  if (!provider) return FALSE;
  data.resize(provider->GetRawBufferSize(type, name));
  // An empty resource counts as found and leaves an empty vector. That is why the loaders below
  // test data.empty() as well as the result.
  if (data.empty()) return TRUE;
  return provider->GetRawBuffer(type, name, data.data(), data.size());
}

BOOL SResProviderMgr::GetRawBuffer(const SStringW& resId, std::vector<BYTE>& data) const {
  SStringW type, name;
  if (!ParseResID(resId, type, name)) return FALSE;
  return GetRawBuffer(type.c_str(), name.c_str(), data);
}

BOOL SResProviderMgr::LoadXmlDocment(pugi::xml_document& doc, const wchar_t* type, const wchar_t* name) const {
  std::vector<BYTE> data;
  if (!GetRawBuffer(type, name, data) || data.empty()) return FALSE;
  // load_buffer works on its own copy of the bytes, so the document stays valid after the local
  // vector is gone.
  pugi::xml_parse_result result = doc.load_buffer(data.data(), data.size(), pugi::parse_default, pugi::encoding_auto);
  return result ? TRUE : FALSE;
}

BOOL SResProviderMgr::LoadXmlDocment(pugi::xml_document& doc, const SStringW& resId) const {
  SStringW type, name;
  if (!ParseResID(resId, type, name)) return FALSE;
  return LoadXmlDocment(doc, type.c_str(), name.c_str());
}

// On success the caller receives the bitmap with a reference to release. A missing application,
// render factory or resource, or data that cannot be decoded, gives null.
IBitmap* SResProviderMgr::LoadImage(const wchar_t* type, const wchar_t* name) const {
  SApplication* app = SApplication::getSingletonPtr();
  if (!app || !app->GetRenderFactory()) return nullptr;
  std::vector<BYTE> data;
  if (!GetRawBuffer(type, name, data) || data.empty()) return nullptr;
  IBitmap* bitmap = nullptr;
  if (!app->GetRenderFactory()->CreateBitmap(&bitmap)) return nullptr;
  if (bitmap->LoadFromMemory(data.data(), data.size()) != S_OK) {
    // The object exists although loading failed, so its reference has to be dropped before
    // returning null.
    bitmap->Release();
    return nullptr;
  }
  return bitmap;
}

IBitmap* SResProviderMgr::LoadImage2(const SStringW& resId) const {
  SStringW type, name;
  if (!ParseResID(resId, type, name)) return nullptr;
  return LoadImage(type.c_str(), name.c_str());
}

IImgX* SResProviderMgr::LoadImgX(const wchar_t* type, const wchar_t* name) const {
  SApplication* app = SApplication::getSingletonPtr();
  if (!app || !app->GetRenderFactory() || !app->GetRenderFactory()->GetImgDecoderFactory()) return nullptr;
  std::vector<BYTE> data;
  if (!GetRawBuffer(type, name, data) || data.empty()) return nullptr;
  IImgX* image = nullptr;
  if (!app->GetRenderFactory()->GetImgDecoderFactory()->CreateImgX(&image)) return nullptr;
  // Success is a positive result here, unlike the S_OK that LoadImage expects from a bitmap.
  if (image->LoadFromMemory(data.data(), data.size()) <= 0) {
    image->Release();
    return nullptr;
  }
  return image;
}

// Works in two passes: Qt's reader first, then a walk through the icon directory for the sizes Qt
// left out. The vector is empty when the resource is missing or nothing can be decoded.
std::vector<HICON> SResProviderMgr::LoadIconSizes(const SStringW& resId) const {
  SStringW name = resId;
  // The part after the last colon is a size request, which has no use here because all sizes are
  // returned: app:32 becomes app.
  if (int colon = name.ReverseFind(L':'); colon >= 0) name = name.Left(colon);
  std::vector<BYTE> data;
  std::vector<HICON> out;
  if (!GetRawBuffer(L"ICON", name.c_str(), data) || data.empty()) return out;
  QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  std::vector<int> widths;
  // The count can be 0 for formats that hold a single image, so at least one read is tried.
  for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
    if (i > 0 && !reader.jumpToImage(i)) break;
    const QImage image = reader.read();
    if (image.isNull()) continue;
    out.push_back(WinIconFromImage(image));
    widths.push_back(image.width());
  }
  // Qt's icon reader skips PNG entries and 256-pixel ones (their size byte is 0): those are
  // read here, PNG or 32-bit bitmaps (bottom-up BGRA rows, then the unused AND mask).
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = (v << 8) | data[at + static_cast<size_t>(k)];
    return v;
  };
  // The six-byte header holds a zero word, type 1 for icons and the number of entries. Any other
  // start gives a count of 0 and skips the second pass.
  const size_t count = data.size() >= 6 && le(0, 2) == 0 && le(2, 2) == 1 ? le(4, 2) : 0;
  for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= data.size(); ++i) {
    const size_t size = le(6 + 16 * i + 8, 4), offset = le(6 + 16 * i + 12, 4);
    // Subtracting from the total, instead of adding offset and size, cannot overflow. The minimum
    // of 40 bytes is the bitmap header, so the header reads below stay inside the data.
    if (offset > data.size() || size > data.size() - offset || size < 40) continue;
    QImage image;
    if (std::memcmp(data.data() + offset, "\x89PNG", 4) == 0) {
      image = QImage::fromData(data.data() + offset, static_cast<int>(size), "PNG");
    } else if (le(offset, 4) == 40 && le(offset + 14, 2) == 32) {
      // The header's height covers the colour rows and the AND mask together, hence the halving: a
      // 48-pixel icon stores 96.
      const int w = static_cast<int>(le(offset + 4, 4)), h = static_cast<int>(le(offset + 8, 4)) / 2;
      // The limits keep the product small, and the last test proves that all colour rows are
      // present. For 48 by 48 that takes 40 + 9216 = 9256 bytes.
      if (w <= 0 || h <= 0 || w > 1024 || h > 1024 || 40 + static_cast<size_t>(w) * h * 4 > size) continue;
      image = QImage(w, h, QImage::Format_ARGB32);
      for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(h - 1 - y), data.data() + offset + 40 + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
    }
    // Widths already delivered are skipped, so an entry Qt has read is not returned a second time.
    if (image.isNull() || std::find(widths.begin(), widths.end(), image.width()) != widths.end()) continue;
    out.push_back(WinIconFromImage(image));
    widths.push_back(image.width());
  }
  return out;
}

// Takes a name with an optional size after the last colon: app:32 loads ICON resource app at 32
// pixels. Without a size, or with one that is not a number, the first image that decodes is used
// unscaled.
HICON SResProviderMgr::LoadIcon(const SStringW& resId) const {
  SStringW id = resId, type = L"ICON", name = resId;
  int size = 0;
  int colon = id.ReverseFind(L':');
  if (colon >= 0) {
    name = id.Left(colon);
    size = static_cast<int>(std::wcstol(id.c_str() + colon + 1, nullptr, 10));
  }
  std::vector<BYTE> data;
  if (!GetRawBuffer(type.c_str(), name.c_str(), data) || data.empty()) return nullptr;
  QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  QImage best;
  // An icon file holds several sizes: take the one asked for, else the nearest larger.
  for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
    if (i > 0 && !reader.jumpToImage(i)) break;
    QImage image = reader.read();
    if (image.isNull()) continue;
    // The smallest difference in width wins, and a tie keeps the earlier image. For size 20, a
    // 16-pixel image (difference 4) beats a 32-pixel one (difference 12).
    if (best.isNull() || (size > 0 && std::abs(image.width() - size) < std::abs(best.width() - size))) best = image;
  }
  if (best.isNull()) return nullptr;
  // Reached with a different width only when the file lacks the requested size. The aspect ratio
  // is kept, so an image that is not square ends up smaller than size in one direction.
  if (size > 0 && best.width() != size) best = best.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return WinIconFromImage(best);
}

}  // namespace SOUI
