// GDI+ encoders by MIME type and Image::Save.

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>

#include <cstring>
#include <vector>

#include "gdiplus_internal.h"

namespace Gdiplus {

// Lists the image encoders on offer and writes an image to disk with the one the caller names by
// CLSID. One list, built on first use from the formats Qt can write, backs the size query, the
// enumeration and the save, so a CLSID that the enumeration hands out is one that saving accepts.
// Saving checks the arguments and the quality parameter, gets the pixels decoded, encodes into
// memory through Qt or the layer's GIF writer, and only then touches the file.
const GUID EncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};

namespace {

struct EncoderEntry {
  ImageCodecInfo info;
  const char* qtFormat;  // null: the layer's own GIF writer
};

constexpr DWORD kCodecEncoder = 0x00000001;
constexpr DWORD kCodecBuiltin = 0x00010000;

// Encoder CLSIDs share one tail and differ only in the first field, so a table entry needs to give
// just that number; FormatGuid does the same with another tail.
GUID EncoderClsid(uint32_t first) { return GUID{first, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}}; }
GUID FormatGuid(uint32_t first) { return GUID{first, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}}; }

ImageCodecInfo Codec(uint32_t clsid, uint32_t format, const WCHAR* name, const WCHAR* description,
                     const WCHAR* extensions, const WCHAR* mime) {
  return ImageCodecInfo{EncoderClsid(clsid), FormatGuid(format), name, nullptr, description, extensions, mime,
                        kCodecEncoder | kCodecBuiltin, 1, 0, 0, nullptr, nullptr};
}

// Every encoder that can write here, in GDI+'s order; fixed for the life of the process.
const std::vector<EncoderEntry>& Encoders() {
  // A function-local static is built once, even with several threads calling. It is const
  // afterwards, so pointers to its entries stay valid, which Save relies on.
  static const std::vector<EncoderEntry> list = [] {
    const std::vector<EncoderEntry> all = {
        {Codec(0x557cf400, 0xb96b3cab, L"BMP encoder", L"BMP", L"*.BMP;*.DIB;*.RLE", L"image/bmp"), "bmp"},
        {Codec(0x557cf401, 0xb96b3cae, L"JPEG encoder", L"JPEG", L"*.JPG;*.JPEG;*.JPE;*.JFIF", L"image/jpeg"), "jpeg"},
        {Codec(0x557cf402, 0xb96b3cb0, L"GIF encoder", L"GIF", L"*.GIF", L"image/gif"), nullptr},
        {Codec(0x557cf405, 0xb96b3cb1, L"TIFF encoder", L"TIFF", L"*.TIF;*.TIFF", L"image/tiff"), "tiff"},
        {Codec(0x557cf406, 0xb96b3caf, L"PNG encoder", L"PNG", L"*.PNG", L"image/png"), "png"},
    };
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    std::vector<EncoderEntry> out;
    for (const EncoderEntry& e : all) {
      // An entry without a Qt format stays in whatever Qt supports, because EncodeGif does that
      // work; the others drop out when Qt has no writer for them.
      if (!e.qtFormat || writable.contains(QByteArray(e.qtFormat))) out.push_back(e);
    }
    return out;
  }();
  return list;
}

// The quality parameter when there is one: -1 when absent, -2 when malformed.
int QualityOf(const EncoderParameters* params) {
  if (!params) return -1;
  for (UINT i = 0; i < params->Count; ++i) {
    const EncoderParameter& p = params->Parameter[i];
    // Parameters with another GUID are skipped without complaint, and the first quality entry
    // decides.
    if (!(p.Guid == EncoderQuality)) continue;
    // Type, count and pointer are checked first because Value is untyped and is read as a ULONG
    // below.
    if (p.Type != EncoderParameterValueTypeLong || p.NumberOfValues < 1 || !p.Value) return -2;
    const ULONG value = *static_cast<const ULONG*>(p.Value);
    return value > 100 ? -2 : static_cast<int>(value);
  }
  return -1;
}

}  // namespace

// The size covers the structs alone: the texts they point to are string literals, so the caller
// reserves no room for them.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size) {
  if (!numEncoders || !size) return InvalidParameter;
  *numEncoders = static_cast<UINT>(Encoders().size());
  *size = static_cast<UINT>(Encoders().size() * sizeof(ImageCodecInfo));
  return Ok;
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
  const auto& list = Encoders();
  // The count must match exactly, while the buffer may be larger than needed.
  if (!encoders || numEncoders != list.size() || size < list.size() * sizeof(ImageCodecInfo)) return InvalidParameter;
  for (size_t i = 0; i < list.size(); ++i) encoders[i] = list[i].info;
  return Ok;
}

Status Image::Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* params) {
  if (!filename || !*filename || !clsidEncoder) return SetStatus(InvalidParameter);
  const EncoderEntry* encoder = nullptr;
  for (const EncoderEntry& e : Encoders()) {
    if (e.info.Clsid == *clsidEncoder) encoder = &e;
  }
  if (!encoder) return SetStatus(InvalidParameter);
  const int quality = QualityOf(params);
  // A malformed quality fails the save for each encoder, even those that would ignore a valid one.
  if (quality == -2) return SetStatus(InvalidParameter);
  if (const Status s = m_data->EnsurePixels(); s != Ok) return SetStatus(s);
  if (m_data->locked) return SetStatus(ObjectBusy);

  QByteArray bytes;
  if (!encoder->qtFormat) {
    bytes = winimpl::EncodeGif(m_data->image);
  } else {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, encoder->qtFormat);
    // GDI+'s JPEG default quality is 75; the other encoders have no quality.
    if (std::strcmp(encoder->qtFormat, "jpeg") == 0) writer.setQuality(quality >= 0 ? quality : 75);
    if (!writer.write(m_data->image)) return SetStatus(GenericError);
  }
  // EncodeGif has no status to return and reports failure as an empty array.
  if (bytes.isEmpty()) return SetStatus(GenericError);

  // QSaveFile writes to a temporary file and replaces the target in commit(), so an early return
  // leaves an existing file as it was.
  QSaveFile file(QString::fromWCharArray(filename));
  if (!file.open(QIODevice::WriteOnly)) return SetStatus(Win32Error);
  if (file.write(bytes) != bytes.size() || !file.commit()) return SetStatus(Win32Error);
  return Ok;
}

}  // namespace Gdiplus
