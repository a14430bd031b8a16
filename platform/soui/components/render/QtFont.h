#pragma once
// A font: the toolkit's description turned into a QFont of an installed family.
#include <QFont>

#include "RenderObjBase.h"

namespace SOUI {
namespace qtrender {

class QtFont : public RenderObjBase<IFont> {
 public:
  QtFont(IRenderFactory* f, const SFontDesc& desc);
  OBJTYPE ObjectType() const override { return OT_FONT; }
  const SFontDesc& GetDesc() const override { return m_desc; }
  SStringW FamilyName() const override { return SStringW(m_font.family().toStdWString()); }
  int TextSize() const override { return m_font.pixelSize(); }
  BOOL IsBold() const override { return m_font.bold(); }
  BOOL IsItalic() const override { return m_font.italic(); }
  BOOL IsUnderline() const override { return m_font.underline(); }
  BOOL IsStrikeOut() const override { return m_font.strikeOut(); }
  const QFont& ToQFont() const { return m_font; }

 private:
  SFontDesc m_desc;
  QFont m_font;
};

// The installed family to use for a face name (Windows UI faces map to a CJK family).
QString MapFamily(const QString& face);

}  // namespace qtrender
}  // namespace SOUI
