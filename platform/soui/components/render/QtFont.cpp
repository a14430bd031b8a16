// Fonts and the mapping of face names to installed families.
#include "QtFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace SOUI {
namespace qtrender {

// Installed families, looked up once.
QString MapFamily(const QString& face) {
  static const QStringList installed = QFontDatabase::families();
  auto has = [&](const QString& name) { return installed.contains(name, Qt::CaseInsensitive); };
  // The layouts' Chinese UI family is a Windows font: take an installed CJK family instead.
  if (face == QString::fromWCharArray(L"微软雅黑") || face.compare("Microsoft YaHei", Qt::CaseInsensitive) == 0 ||
      face == QString::fromWCharArray(L"宋体") || face.isEmpty()) {
    for (const char* candidate : {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei"})
      if (has(candidate)) return candidate;
    return QFont().defaultFamily();
  }
  return face;
}

QtFont::QtFont(IRenderFactory* f, const SFontDesc& desc) : RenderObjBase(f), m_desc(desc) {
  m_font.setFamily(MapFamily(QString::fromWCharArray(desc.face.c_str(), desc.face.GetLength())));
  m_font.setPixelSize(desc.size > 0 ? desc.size : 12);
  m_font.setWeight(static_cast<QFont::Weight>(desc.weight >= 600 ? QFont::Bold : QFont::Normal));
  m_font.setItalic(desc.italic);
  m_font.setUnderline(desc.underline);
  m_font.setStrikeOut(desc.strike);
  m_font.setHintingPreference(QFont::PreferNoHinting);
}

}  // namespace qtrender
}  // namespace SOUI
