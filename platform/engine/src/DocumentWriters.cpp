/*
 * Wraps an encoded picture in a PDF or SVG document built by hand, and saves MPC as a pair of
 * files. The PDF and SVG writers follow one path: copy the image, encode the copy through
 * EncodeWithCoder, ask about a cancel, build the whole document in memory and hand it to
 * WriteDocument. MPC cannot take that path, so its two files are written under temporary names and
 * renamed one after the other, companion first.
 */
#include "DocumentWriters.h"

#include "CoderWriter.h"
#include "FileIo.h"
#include "OutputFormats.h"
#include "TextUtil.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tkm {
namespace {

// Fixed notation with four decimals, because PDF numbers may not have an exponent.
std::string Number(double value) {
  char text[64];
  snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// Takes three bytes at a time as 24 bits and emits four 6-bit characters. "Man" gives "TWFu", "Ma"
// gives "TWE=" and "M" gives "TQ==".
std::string Base64(const std::string& data) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    // The casts to uint8_t matter where char is signed: a byte above 127 would otherwise spread
    // its sign over the higher bits.
    const uint32_t v = (static_cast<uint8_t>(data[i]) << 16) | (static_cast<uint8_t>(data[i + 1]) << 8) |
                       static_cast<uint8_t>(data[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left here; the missing ones count as zero bits and '=' pads the group to
  // four characters.
  if (i < data.size()) {
    uint32_t v = static_cast<uint8_t>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<uint8_t>(data[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < data.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

std::string BuildPdf(const std::string& jpeg, uint32_t width, uint32_t height, int components, double dpi) {
  if (dpi <= 0) dpi = 72;
  // Pages are measured in points, 72 to the inch: 3000 pixels at 300 dpi become 720.0000.
  const std::string pageW = Number(width * 72.0 / dpi);
  const std::string pageH = Number(height * 72.0 / dpi);
  // An image is drawn into a unit square, so this matrix stretches it over the full page.
  const std::string content = "q " + pageW + " 0 0 " + pageH + " 0 0 cm /Im0 Do Q\n";

  // The comment line with four bytes above 127 tells other tools that the file is binary.
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  // Numbers objects by call order, starting at 1, and notes where each begins. The references
  // written below ("2 0 R" to "5 0 R") are fixed text, so adding or moving a call means
  // renumbering them.
  const auto object = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pageW + " " + pageH +
         "] /Resources << /XObject << /Im0 4 0 R >> /ProcSet [/PDF /ImageC /ImageB] >> /Contents 5 0 R >>");
  object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
         std::to_string(height) + " /ColorSpace " + (components == 1 ? "/DeviceGray" : "/DeviceRGB") +
         " /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(jpeg.size()) + " >>\nstream\n" +
         jpeg + "\nendstream");
  object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");

  const size_t xref = pdf.size();
  // The count is one more than the objects, since entry 0 is the head of the free list.
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    char line[24];
    // Each entry must be exactly 20 bytes, as readers find them by multiplication; the space
    // before the line feed is part of that.
    snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// The viewBox equals the pixel size, so one pixel is one user unit. Base64 text holds no character
// that XML would need escaped.
std::string BuildSvg(const std::string& png, uint32_t width, uint32_t height) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + w +
         "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n<image x=\"0\" y=\"0\" width=\"" + w +
         "\" height=\"" + h + "\" xlink:href=\"data:image/png;base64," + Base64(png) + "\"/>\n</svg>\n";
}

namespace {

bool WriteDocument(const std::string& path, const std::string& bytes, std::string& error) {
  if (WriteFileReplacing(path, bytes, error)) return true;
  error = ErrText(error);
  return false;
}

}  // namespace

bool WritePdf(const Magick::Image& image, int quality, double density, const CancelledFn& cancelled,
              const std::string& path, std::string& error) {
  // Works on a copy, since flattening and colour conversion must not reach the caller's image.
  Magick::Image page = image;
  ComposeOntoWhite(page);  // the page's image carries no soft mask
  const bool gray = page.colorSpace() == Magick::GRAYColorspace;
  // BuildPdf can only name a gray or an RGB colour space, so anything else, such as CMYK, is
  // converted first.
  if (!gray && page.colorSpace() != Magick::sRGBColorspace && page.colorSpace() != Magick::RGBColorspace)
    page.colorSpace(Magick::sRGBColorspace);
  page.magick("JPEG");
  page.quality(static_cast<size_t>(quality > 0 ? quality : 92));
  std::string jpeg;
  if (!EncodeWithCoder(page, FolderOf(path), jpeg, error)) return false;
  if (cancelled && cancelled()) return false;
  double dpi = page.xResolution();
  // 100 pixels per centimetre become 254 dpi. A density above 0 overrides this, and a result of 0
  // is left for BuildPdf to replace.
  if (page.resolutionUnits() == Magick::PixelsPerCentimeterResolution) dpi *= 2.54;
  if (density > 0) dpi = density;
  const std::string pdf = BuildPdf(jpeg, static_cast<uint32_t>(page.columns()), static_cast<uint32_t>(page.rows()),
                                   gray ? 1 : 3, dpi);
  return WriteDocument(path, pdf, error);
}

bool WriteSvg(const Magick::Image& image, const CancelledFn& cancelled, const std::string& path, std::string& error) {
  // Not composed onto white as in WritePdf, because PNG can carry transparency.
  Magick::Image picture = image;
  picture.magick("PNG");
  std::string png;
  if (!EncodeWithCoder(picture, FolderOf(path), png, error)) return false;
  if (cancelled && cancelled()) return false;
  const std::string svg = BuildSvg(png, static_cast<uint32_t>(picture.columns()), static_cast<uint32_t>(picture.rows()));
  return WriteDocument(path, svg, error);
}

bool WriteMpc(Magick::Image& image, const std::string& path, std::string& error) {
  FolderHandle folder(FolderOf(path));
  if (!folder.IsOpen()) {
    error = ErrText(std::string("无法打开输出文件夹: ") + strerror(errno));
    return false;
  }
  const std::string name = NameOf(path);
  const size_t dot = name.find_last_of('.');
  // Only the last extension is dropped: "a.b.mpc" gives "a.b.cache", and a name without a dot just
  // gains the ending.
  const std::string cacheName = (dot == std::string::npos ? name : name.substr(0, dot)) + ".cache";
  struct stat st {};
  // Refuses early, before the costly encoding; the rename further down enforces the same rule
  // again.
  if (fstatat(folder.Fd(), cacheName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    error = ErrText("缓存文件已存在，不会覆盖: " + cacheName);
    return false;
  }
  // Both temporary names share a stem because the coder derives the cache's name from the
  // header's.
  const std::string tempStem = UniqueTempName(".qpx-mpc-", "");
  const std::string tempHeader = tempStem + ".mpc";
  const std::string tempCache = tempStem + ".cache";
  // Either file may be missing at this point, so the results of unlinkat are ignored.
  const auto cleanUp = [&] {
    unlinkat(folder.Fd(), tempHeader.c_str(), 0);
    unlinkat(folder.Fd(), tempCache.c_str(), 0);
  };
  try {
    image.write("MPC:" + folder.SafePath(tempHeader));
  } catch (...) {
    cleanUp();
    throw;
  }
  // The companion must never replace an existing file, even one that appeared meanwhile.
  if (renameat2(folder.Fd(), tempCache.c_str(), folder.Fd(), cacheName.c_str(), RENAME_NOREPLACE) != 0) {
    error = ErrText(std::string("无法写入缓存文件: ") + strerror(errno));
    cleanUp();
    return false;
  }
  if (renameat(folder.Fd(), tempHeader.c_str(), folder.Fd(), name.c_str()) != 0) {
    error = ErrText(std::string("无法写入输出文件: ") + strerror(errno));
    // Takes back the companion moved just above, so that a failed save does not leave a cache
    // without its header.
    unlinkat(folder.Fd(), cacheName.c_str(), 0);
    cleanUp();
    return false;
  }
  return true;
}

}  // namespace tkm
