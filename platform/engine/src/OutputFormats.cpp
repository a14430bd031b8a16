/*
 * Maps the format names the program uses to the way each is written, and flattens transparency for
 * writers that cannot keep it. A row ties a name to an ImageMagick coder, a writer, the meaning of
 * the quality setting and whether alpha survives. Name and coder may differ: JPG uses the JPEG
 * coder, TIF uses TIFF, and SVG names PNG because that is the data it embeds. Refused formats are
 * in the table as well, so a non-null lookup does not yet mean the format can be written.
 */
#include "OutputFormats.h"

#include "TextUtil.h"

#include <iterator>

namespace tkm {
namespace {

using W = OutputWriter;
using Q = QualityUse;

// Whether the transparency of a picture survives each writer was checked row by row: GIF, XPM,
// PNG8, PNG24 and PNG48 keep one bit of it, the rows marked false none.

const OutputFormat kFormats[] = {
    {"JPG", "JPEG", W::Magick, Q::Lossy, false, nullptr},
    {"JPEG", "JPEG", W::Magick, Q::Lossy, false, nullptr},
    {"PNG", "PNG", W::Magick, Q::Deflate, true, nullptr},
    {"BMP", "BMP", W::Magick, Q::None, true, nullptr},
    {"TIF", "TIFF", W::Magick, Q::Tiff, true, nullptr},
    {"WEBP", "WEBP", W::Magick, Q::Lossy, true, nullptr},
    {"AAI", "AAI", W::Magick, Q::None, true, nullptr},
    {"ART", "ART", W::Magick, Q::None, false, nullptr},
    {"BRF", "BRF", W::Magick, Q::None, false, nullptr},
    {"CIN", "CIN", W::Magick, Q::None, false, nullptr},
    {"DCX", "DCX", W::Magick, Q::None, true, nullptr},
    {"DDS", "DDS", W::Magick, Q::None, true, nullptr},
    {"EXR", "EXR", W::Magick, Q::None, true, nullptr},
    {"FITS", "FITS", W::Magick, Q::None, false, nullptr},
    {"FLIF", "FLIF", W::Refused, Q::None, false, "Err:此系统没有 FLIF 编码器，无法保存为 FLIF"},
    {"GIF", "GIF", W::Magick, Q::None, true, nullptr},
    {"HDR", "HDR", W::Magick, Q::None, false, nullptr},
    {"ICO", "ICO", W::Magick, Q::None, true, nullptr},
    {"JNG", "JNG", W::Magick, Q::Lossy, true, nullptr},
    {"JP2", "JP2", W::Magick, Q::Lossy, true, nullptr},
    {"J2C", "J2C", W::Magick, Q::Lossy, true, nullptr},
    {"J2K", "J2K", W::Magick, Q::Lossy, true, nullptr},
    // The distribution's MAT coder module aborts the process when it is loaded.
    {"MAT", "MAT", W::Refused, Q::None, false, "Err:此系统的 MAT 编码器不可用，无法保存为 MAT"},
    {"MIFF", "MIFF", W::Magick, Q::Deflate, true, nullptr},
    {"MNG", "MNG", W::Magick, Q::Deflate, true, nullptr},
    {"MPC", "MPC", W::Mpc, Q::None, true, nullptr},
    {"MTV", "MTV", W::Magick, Q::None, false, nullptr},
    {"OTB", "OTB", W::Magick, Q::None, false, nullptr},
    {"PAM", "PAM", W::Magick, Q::None, true, nullptr},
    {"PBM", "PBM", W::Magick, Q::None, false, nullptr},
    {"PCX", "PCX", W::Magick, Q::None, true, nullptr},
    {"PDF", "PDF", W::Pdf, Q::Lossy, false, nullptr},
    {"XPM", "XPM", W::Magick, Q::None, true, nullptr},
    {"PGM", "PGM", W::Magick, Q::None, false, nullptr},
    {"PICT", "PICT", W::Magick, Q::None, false, nullptr},
    {"PNG8", "PNG8", W::Magick, Q::Deflate, true, nullptr},
    {"PNG24", "PNG24", W::Magick, Q::Deflate, true, nullptr},
    {"PNG32", "PNG32", W::Magick, Q::Deflate, true, nullptr},
    {"PNG48", "PNG48", W::Magick, Q::Deflate, true, nullptr},
    {"PNG64", "PNG64", W::Magick, Q::Deflate, true, nullptr},
    {"PNM", "PNM", W::Magick, Q::None, false, nullptr},
    {"PPM", "PPM", W::Magick, Q::None, false, nullptr},
    {"PSB", "PSB", W::Magick, Q::None, true, nullptr},
    {"PSD", "PSD", W::Magick, Q::None, true, nullptr},
    {"PTIF", "PTIF", W::Magick, Q::Tiff, true, nullptr},
    {"SGI", "SGI", W::Magick, Q::None, true, nullptr},
    {"SUN", "SUN", W::Magick, Q::None, true, nullptr},
    {"SVG", "PNG", W::Svg, Q::Deflate, true, nullptr},
    {"TGA", "TGA", W::Magick, Q::None, true, nullptr},
    {"TIFF", "TIFF", W::Magick, Q::Tiff, true, nullptr},
    {"VICAR", "VICAR", W::Magick, Q::None, false, nullptr},
    {"VIFF", "VIFF", W::Magick, Q::None, true, nullptr},
    {"WBMP", "WBMP", W::Magick, Q::None, false, nullptr},
    {"XBM", "XBM", W::Magick, Q::None, false, nullptr},
};

}  // namespace

// Changes the image in place. Once composed it has no alpha channel left, so a second call returns
// at once.
void ComposeOntoWhite(Magick::Image& image) {
  if (!image.matte()) return;
  // The background has to be set before the alpha channel is removed, because that operation
  // blends each pixel over the image's current background colour. Black at half opacity, for
  // example, ends up as middle grey. The image keeps white as its background colour afterwards.
  image.backgroundColor(Magick::Color("white"));
  image.alphaChannel(Magick::RemoveAlphaChannel);
}

// Scans the table for an exact match after upper-casing, so "jpg" finds JPG while ".jpg" finds
// nothing. The pointer refers to the constant table: it stays valid for the life of the program
// and must not be freed. Callers should check the writer before using the coder, since the refusal
// text is set only in rows marked Refused.
const OutputFormat* FindOutputFormat(const std::string& name) {
  const std::string upper = ToUpperAscii(name);
  for (const OutputFormat& format : kFormats) {
    if (upper == format.name) return &format;
  }
  return nullptr;
}

}  // namespace tkm
