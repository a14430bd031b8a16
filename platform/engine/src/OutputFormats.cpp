#include "OutputFormats.h"

#include "TextUtil.h"

#include <iterator>

namespace tkm {
namespace {

using W = OutputWriter;
using Q = QualityUse;

const OutputFormat kFormats[] = {
    {"JPG", "JPEG", W::Magick, Q::Lossy, nullptr},
    {"JPEG", "JPEG", W::Magick, Q::Lossy, nullptr},
    {"PNG", "PNG", W::Magick, Q::Deflate, nullptr},
    {"BMP", "BMP", W::Magick, Q::None, nullptr},
    {"TIF", "TIFF", W::Magick, Q::Tiff, nullptr},
    {"WEBP", "WEBP", W::Magick, Q::Lossy, nullptr},
    {"AAI", "AAI", W::Magick, Q::None, nullptr},
    {"ART", "ART", W::Magick, Q::None, nullptr},
    {"BRF", "BRF", W::Magick, Q::None, nullptr},
    {"CIN", "CIN", W::Magick, Q::None, nullptr},
    {"DCX", "DCX", W::Magick, Q::None, nullptr},
    {"DDS", "DDS", W::Magick, Q::None, nullptr},
    {"EXR", "EXR", W::Magick, Q::None, nullptr},
    {"FITS", "FITS", W::Magick, Q::None, nullptr},
    {"FLIF", "FLIF", W::Refused, Q::None, "Err:此系统没有 FLIF 编码器，无法保存为 FLIF"},
    {"GIF", "GIF", W::Magick, Q::None, nullptr},
    {"HDR", "HDR", W::Magick, Q::None, nullptr},
    {"ICO", "ICO", W::Magick, Q::None, nullptr},
    {"JNG", "JNG", W::Magick, Q::Lossy, nullptr},
    {"JP2", "JP2", W::Magick, Q::Lossy, nullptr},
    {"J2C", "J2C", W::Magick, Q::Lossy, nullptr},
    {"J2K", "J2K", W::Magick, Q::Lossy, nullptr},
    // The distribution's MAT coder module aborts the process when it is loaded.
    {"MAT", "MAT", W::Refused, Q::None, "Err:此系统的 MAT 编码器不可用，无法保存为 MAT"},
    {"MIFF", "MIFF", W::Magick, Q::Deflate, nullptr},
    {"MNG", "MNG", W::Magick, Q::Deflate, nullptr},
    {"MPC", "MPC", W::Mpc, Q::None, nullptr},
    {"MTV", "MTV", W::Magick, Q::None, nullptr},
    {"OTB", "OTB", W::Magick, Q::None, nullptr},
    {"PAM", "PAM", W::Magick, Q::None, nullptr},
    {"PBM", "PBM", W::Magick, Q::None, nullptr},
    {"PCX", "PCX", W::Magick, Q::None, nullptr},
    {"PDF", "PDF", W::Pdf, Q::Lossy, nullptr},
    {"XPM", "XPM", W::Magick, Q::None, nullptr},
    {"PGM", "PGM", W::Magick, Q::None, nullptr},
    {"PICT", "PICT", W::Magick, Q::None, nullptr},
    {"PNG8", "PNG8", W::Magick, Q::Deflate, nullptr},
    {"PNG24", "PNG24", W::Magick, Q::Deflate, nullptr},
    {"PNG32", "PNG32", W::Magick, Q::Deflate, nullptr},
    {"PNG48", "PNG48", W::Magick, Q::Deflate, nullptr},
    {"PNG64", "PNG64", W::Magick, Q::Deflate, nullptr},
    {"PNM", "PNM", W::Magick, Q::None, nullptr},
    {"PPM", "PPM", W::Magick, Q::None, nullptr},
    {"PSB", "PSB", W::Magick, Q::None, nullptr},
    {"PSD", "PSD", W::Magick, Q::None, nullptr},
    {"PTIF", "PTIF", W::Magick, Q::Tiff, nullptr},
    {"SGI", "SGI", W::Magick, Q::None, nullptr},
    {"SUN", "SUN", W::Magick, Q::None, nullptr},
    {"SVG", "PNG", W::Svg, Q::Deflate, nullptr},
    {"TGA", "TGA", W::Magick, Q::None, nullptr},
    {"TIFF", "TIFF", W::Magick, Q::Tiff, nullptr},
    {"VICAR", "VICAR", W::Magick, Q::None, nullptr},
    {"VIFF", "VIFF", W::Magick, Q::None, nullptr},
    {"WBMP", "WBMP", W::Magick, Q::None, nullptr},
    {"XBM", "XBM", W::Magick, Q::None, nullptr},
};

}  // namespace

const OutputFormat* FindOutputFormat(const std::string& name) {
  const std::string upper = ToUpperAscii(name);
  for (const OutputFormat& format : kFormats) {
    if (upper == format.name) return &format;
  }
  return nullptr;
}

}  // namespace tkm
