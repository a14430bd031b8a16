#pragma once
// Rendering interfaces, implemented by the render component (render-skia, over QPainter and
// QImage). Bitmaps are premultiplied ARGB, 32 bits per pixel, rows top-down without padding;
// a bitmap may be created and decoded on any thread, and drawn on the UI thread.

#include "soui/ObjRef.h"
#include "soui/SColor.h"
#include "soui/SRect.h"
#include "soui/SString.h"
#include "win/error.h"

namespace SOUI {

// Text formats (the Windows DrawText values).
#ifndef DT_CALCRECT
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_WORD_ELLIPSIS 0x00040000
#endif

// DrawBitmapEx modes: low word the expansion, high word the filter level.
enum ExpendMode { EM_NULL = 0, EM_STRETCH = 1, EM_TILE = 2 };
enum FilterLevel { kNone_FilterLevel = 0, kLow_FilterLevel = 1, kMedium_FilterLevel = 2, kHigh_FilterLevel = 3 };

// Clip combination.
#ifndef RGN_AND
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#endif

// Pen styles.
#ifndef PS_SOLID
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_NULL 5
#endif

enum OBJTYPE { OT_NULL = 0, OT_PEN, OT_BRUSH, OT_BITMAP, OT_FONT, OT_RGN, OT_PATH };

struct IRenderFactory;

struct IRenderObj : public IObjRef {
  virtual IRenderFactory* GetRenderFactory() const = 0;
  virtual OBJTYPE ObjectType() const = 0;
};

struct IPen : public IRenderObj {
  virtual int GetWidth() const = 0;
  virtual int GetStyle() const = 0;
  virtual COLORREF GetColor() const = 0;
  virtual void SetColor(COLORREF cr) = 0;
};

struct IBrush : public IRenderObj {};

struct IImgX;

struct IBitmap : public IRenderObj {
  // A blank (transparent) bitmap, or one over a copy of bits (premultiplied ARGB).
  virtual HRESULT Init(int width, int height, const void* bits) = 0;
  virtual HRESULT Init2(IImgX* image, int frame) = 0;
  virtual HRESULT LoadFromFile(const wchar_t* path) = 0;
  virtual HRESULT LoadFromMemory(const BYTE* data, size_t size) = 0;
  virtual UINT Width() const = 0;
  virtual UINT Height() const = 0;
  virtual CSize Size() const = 0;
  // Width * Height pixels; valid while the bitmap lives and is not re-initialised.
  virtual const void* GetPixelBits() const = 0;
  virtual void* LockPixelBits() = 0;
  virtual void UnlockPixelBits(void* bits) = 0;
};

// A font from a SOUI-style descriptor, already scaled.
struct SFontDesc {
  SStringW face;
  int size = 12;  // pixels
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool operator==(const SFontDesc& other) const = default;
};

struct IFont : public IRenderObj {
  virtual const SFontDesc& GetDesc() const = 0;
  // The family actually used (after the CJK mapping).
  virtual SStringW FamilyName() const = 0;
  virtual int TextSize() const = 0;
  virtual BOOL IsBold() const = 0;
  virtual BOOL IsItalic() const = 0;
  virtual BOOL IsUnderline() const = 0;
  virtual BOOL IsStrikeOut() const = 0;
};

struct IRegion : public IRenderObj {
  virtual void CombineRect(LPCRECT rect, int mode) = 0;
  virtual BOOL PtInRegion(POINT pt) const = 0;
  virtual BOOL RectInRegion(LPCRECT rect) const = 0;
  virtual void GetRgnBox(LPRECT box) const = 0;
  virtual BOOL IsEmpty() const = 0;
  virtual void Offset(POINT pt) = 0;
  virtual void Clear() = 0;
};

struct IRenderTarget : public IObjRef {
  virtual IRenderFactory* GetRenderFactory() const = 0;
  virtual HRESULT BeginDraw() = 0;
  virtual HRESULT EndDraw() = 0;
  virtual HRESULT Resize(SIZE size) = 0;
  virtual CSize GetSize() const = 0;

  virtual HRESULT CreatePen(int style, COLORREF cr, int width, IPen** pen) = 0;
  virtual HRESULT CreateSolidColorBrush(COLORREF cr, IBrush** brush) = 0;
  virtual HRESULT CreateBitmapBrush(IBitmap* bitmap, IBrush** brush) = 0;
  // Selects a pen, brush or font; the previous object of that kind goes to *old (AddRef'd).
  virtual HRESULT SelectObject(IRenderObj* obj, IRenderObj** old = nullptr) = 0;
  virtual IRenderObj* GetCurrentObject(OBJTYPE type) = 0;
  virtual HRESULT SelectDefaultObject(OBJTYPE type, IRenderObj** old = nullptr) = 0;

  // Clips, combined with the current one; PopClip undoes the last push.
  virtual HRESULT PushClipRect(LPCRECT rect, UINT mode = RGN_AND) = 0;
  virtual HRESULT PushClipRoundRect(LPCRECT rect, POINT radius, UINT mode = RGN_AND) = 0;
  virtual HRESULT PushClipEllipse(LPCRECT rect, UINT mode = RGN_AND) = 0;
  virtual HRESULT PushClipRegion(IRegion* region, UINT mode = RGN_AND) = 0;
  virtual HRESULT PopClip() = 0;
  virtual HRESULT GetClipBox(LPRECT box) = 0;
  virtual HRESULT SaveClip(int* state) = 0;
  virtual HRESULT RestoreClip(int state = -1) = 0;

  virtual HRESULT OffsetViewportOrg(int dx, int dy, LPPOINT old = nullptr) = 0;
  virtual HRESULT GetViewportOrg(LPPOINT org) = 0;
  virtual HRESULT SetViewportOrg(POINT org) = 0;

  virtual COLORREF GetTextColor() = 0;
  virtual COLORREF SetTextColor(COLORREF cr) = 0;
  // Windows DrawText flags: alignment, DT_SINGLELINE, DT_WORDBREAK, DT_END_ELLIPSIS; with
  // DT_CALCRECT nothing is drawn and rect becomes the text's extent (right and bottom).
  virtual HRESULT DrawText(const wchar_t* text, int len, LPRECT rect, UINT format) = 0;
  virtual HRESULT MeasureText(const wchar_t* text, int len, SIZE* size) = 0;
  virtual HRESULT TextOut(int x, int y, const wchar_t* text, int len) = 0;

  // Drawn with the selected pen / filled with the selected brush.
  virtual HRESULT DrawRectangle(LPCRECT rect) = 0;
  virtual HRESULT FillRectangle(LPCRECT rect) = 0;
  virtual HRESULT DrawRoundRect(LPCRECT rect, POINT radius) = 0;
  virtual HRESULT FillRoundRect(LPCRECT rect, POINT radius) = 0;
  virtual HRESULT DrawEllipse(LPCRECT rect) = 0;
  virtual HRESULT FillEllipse(LPCRECT rect) = 0;
  virtual HRESULT DrawLines(const POINT* points, size_t count) = 0;
  virtual HRESULT FillSolidRect(LPCRECT rect, COLORREF cr) = 0;
  virtual HRESULT FillSolidRoundRect(LPCRECT rect, POINT radius, COLORREF cr) = 0;
  // Sets the pixels to cr (alpha included), ignoring what was there.
  virtual HRESULT ClearRect(LPCRECT rect, COLORREF cr) = 0;

  virtual HRESULT DrawBitmap(LPCRECT dst, IBitmap* bitmap, int xSrc, int ySrc, BYTE alpha = 0xFF) = 0;
  // mode: ExpendMode in the low word, FilterLevel in the high word. EM_NULL draws the source
  // unscaled at the destination's top-left, clipped to the destination.
  virtual HRESULT DrawBitmapEx(LPCRECT dst, IBitmap* bitmap, LPCRECT src, UINT mode, BYTE alpha = 0xFF) = 0;
  // Nine-grid: corners unscaled, edges and centre stretched or tiled by mode.
  virtual HRESULT DrawBitmap9Patch(LPCRECT dst, IBitmap* bitmap, LPCRECT src, LPCRECT margin,
                                   UINT mode, BYTE alpha = 0xFF) = 0;
  virtual HRESULT DrawIconEx(int x, int y, HICON icon, int cx, int cy, UINT flags) = 0;
  virtual HRESULT BitBlt(LPCRECT dst, IRenderTarget* src, int xSrc, int ySrc) = 0;
  virtual HRESULT AlphaBlend(LPCRECT dst, IRenderTarget* src, LPCRECT rcSrc, BYTE alpha) = 0;

  // The target's own bitmap (the pixels drawn so far).
  virtual IBitmap* GetBitmap() = 0;
  // Opacity applied to everything drawn until reset (255 opaque).
  virtual BYTE SetGlobalAlpha(BYTE alpha) = 0;
};

struct IImgFrame {
  virtual ~IImgFrame() = default;
  virtual BOOL GetSize(UINT* width, UINT* height) = 0;
  // Premultiplied ARGB pixels.
  virtual const void* GetPixels() = 0;
  virtual int GetDelay() = 0;  // ms
};

struct IImgX : public IObjRef {
  virtual int LoadFromMemory(const void* data, size_t size) = 0;  // frames loaded
  virtual int LoadFromFile(const wchar_t* path) = 0;
  virtual UINT GetFrameCount() = 0;
  virtual IImgFrame* GetFrame(UINT index) = 0;
};

struct IImgDecoderFactory : public IObjRef {
  virtual BOOL CreateImgX(IImgX** image) = 0;
  virtual const wchar_t* GetDescription() const = 0;
};

struct IRenderFactory : public IObjRef {
  virtual IImgDecoderFactory* GetImgDecoderFactory() = 0;
  virtual void SetImgDecoderFactory(IImgDecoderFactory* factory) = 0;
  virtual BOOL CreateRenderTarget(IRenderTarget** target, int width, int height) = 0;
  virtual BOOL CreateFont(IFont** font, const SFontDesc& desc) = 0;
  virtual BOOL CreateBitmap(IBitmap** bitmap) = 0;
  virtual BOOL CreateRegion(IRegion** region) = 0;
  // Icons live in the program's handle table: the toolkit hands the component a reader that
  // fills a bitmap with an icon's image (FALSE for an invalid handle).
  typedef BOOL (*IconReader)(HICON icon, IBitmap* out);
  virtual void SetIconReader(IconReader reader) = 0;
};

// The entry every component exports: fills *object with a new object (one reference).
typedef BOOL (*FunSCreateInstance)(IObjRef** object);

}  // namespace SOUI
