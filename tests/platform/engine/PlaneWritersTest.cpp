// The direct writers against ImageMagick's: for every plane layout a decoder hands over, the
// file a direct writer makes must read back as the file ImageMagick makes from the image
// ImportYCbCr builds (what the engine wrote before the direct writers existed).

#include "EngineFixture.h"
#include "HeifDecoder.h"
#include "HeifFixture.h"
#include "ImageDecoder.h"
#include "PlaneWriters.h"
#include "WebpPlaneWriter.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using enginetest::NewEngine;

// ---- planes made by hand ----

struct Layout {
  const char* name;
  int width, height;
  int shiftX, shiftY;  // -1: gray
  double kr, kb;
  bool fullRange;
  bool fromRgb;  // samples of an RGB picture (all in gamut), else any values
};

const Layout kLayouts[] = {
    {"Yuv420Bt601FullOddSize", 37, 23, 1, 1, 0.299, 0.114, true, false},
    {"Yuv420Bt601Studio", 34, 20, 1, 1, 0.299, 0.114, false, false},  // what WebP codes
    {"Yuv420Bt601StudioInGamut", 48, 32, 1, 1, 0.299, 0.114, false, true},
    {"Yuv420Bt601FullInGamut", 46, 30, 1, 1, 0.299, 0.114, true, true},  // phone photos
    {"Yuv422Bt709Studio", 40, 17, 1, 0, 0.2126, 0.0722, false, false},
    {"Yuv444Bt2020Full", 16, 15, 0, 0, 0.2627, 0.0593, true, false},
    {"GrayFull", 31, 9, -1, -1, 0.299, 0.114, true, false},
    {"GrayStudio", 8, 33, -1, -1, 0.299, 0.114, false, false},
    {"OnePixel", 1, 1, 1, 1, 0.299, 0.114, true, false},
};

// Planes with gradients, edges and every extreme value, so clamping and rounding both show.
struct OwnedPlanes {
  std::vector<uint8_t> y, cb, cr;
  tkm::YCbCrPlanes planes;
};

OwnedPlanes MakePlanes(const Layout& l) {
  OwnedPlanes o;
  tkm::YCbCrPlanes& p = o.planes;
  p.width = l.width;
  p.height = l.height;
  p.yStride = l.width + 3;  // strides wider than the rows, as decoders hand them over
  o.y.resize(static_cast<size_t>(p.yStride) * l.height);
  uint32_t seed = 12345;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int yy = 0; yy < l.height; ++yy) {
    for (int x = 0; x < l.width; ++x)
      o.y[static_cast<size_t>(yy) * p.yStride + x] =
          static_cast<uint8_t>(x == 0 ? 0 : x == 1 ? 255 : (x * 7 + yy * 13 + next() % 9) & 0xFF);
  }
  p.y = o.y.data();
  p.fullRange = l.fullRange;
  p.kr = l.kr;
  p.kb = l.kb;
  if (l.shiftX < 0) return o;
  p.chromaShiftX = l.shiftX;
  p.chromaShiftY = l.shiftY;
  const int cw = (l.width + l.shiftX) >> l.shiftX;
  const int ch = (l.height + l.shiftY) >> l.shiftY;
  p.cStride = cw + 1;
  o.cb.resize(static_cast<size_t>(p.cStride) * ch);
  o.cr.resize(o.cb.size());
  for (size_t i = 0; i < o.cb.size(); ++i) {
    o.cb[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : next() & 0xFF);
    o.cr[i] = static_cast<uint8_t>(i % 7 == 0 ? 255 : i % 7 == 1 ? 0 : next() & 0xFF);
  }
  if (l.fromRgb) {
    // BT.601 samples of a smooth RGB picture, in the layout's range.
    const double lumaScale = l.fullRange ? 1.0 : 219.0 / 255, lumaOffset = l.fullRange ? 0 : 16;
    const double chromaScale = l.fullRange ? 1.0 : 224.0 / 255;
    const auto rgb = [&](int x, int yy, int c) { return c == 0 ? x * 255.0 / l.width : c == 1 ? yy * 255.0 / l.height : 128.0; };
    for (int yy = 0; yy < l.height; ++yy) {
      for (int x = 0; x < l.width; ++x) {
        const double luma = 0.299 * rgb(x, yy, 0) + 0.587 * rgb(x, yy, 1) + 0.114 * rgb(x, yy, 2);
        o.y[static_cast<size_t>(yy) * p.yStride + x] = static_cast<uint8_t>(std::lround(lumaOffset + luma * lumaScale));
      }
    }
    for (int cy = 0; cy < ch; ++cy) {
      for (int cx = 0; cx < cw; ++cx) {
        const int x = cx * 2, yy = cy * 2;
        const double r = rgb(x, yy, 0), g = rgb(x, yy, 1), b = rgb(x, yy, 2);
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        o.cb[static_cast<size_t>(cy) * p.cStride + cx] = static_cast<uint8_t>(std::lround(128 + (b - luma) / 1.772 * chromaScale));
        o.cr[static_cast<size_t>(cy) * p.cStride + cx] = static_cast<uint8_t>(std::lround(128 + (r - luma) / 1.402 * chromaScale));
      }
    }
  }
  p.cb = o.cb.data();
  p.cr = o.cr.data();
  return o;
}

// ---- reading files back ----

Magick::Image Read(const std::string& bytes) {
  Magick::Image image;
  image.quiet(true);  // ImageMagick 6 warns on WebP's standard XMP chunk, which it cannot read
  image.read(Magick::Blob(bytes.data(), bytes.size()));
  return image;
}

std::string Pixels8(Magick::Image image) {
  Magick::Blob blob;
  image.quiet(true);
  image.magick("RGBA");
  image.depth(8);
  image.write(&blob);
  return std::string(static_cast<const char*>(blob.data()), blob.length());
}

std::string Profile(const Magick::Image& image, const char* name) {
  const Magick::Blob blob = image.profile(name);
  return std::string(static_cast<const char*>(blob.data()), blob.length());
}

double MeanDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]));
  return sum / static_cast<double>(a.size());
}

struct Format {
  const char* coder;
  tkm::PlaneWriter writer;
  bool lossless;
};

const Format kFormats[] = {
    {"PNG", tkm::PlaneWriter::Png, true},
    {"TIFF", tkm::PlaneWriter::Tiff, true},
    {"BMP", tkm::PlaneWriter::Bmp, true},
    {"WEBP", tkm::PlaneWriter::Webp, false},
};

// What the engine's ImageMagick path writes for the image: the settings it applies for the
// format (PNG quality 75, TIFF LZW, the density as pixels per inch).
std::string MagickWrite(Magick::Image image, const char* coder, int quality, double dpi) {
  image.compressType(Magick::UndefinedCompression);
  if (std::strcmp(coder, "PNG") == 0) image.quality(75);
  if (std::strcmp(coder, "WEBP") == 0) image.quality(static_cast<size_t>(quality));
  if (std::strcmp(coder, "TIFF") == 0) image.compressType(Magick::LZWCompression);
  if (dpi > 0) {
    image.resolutionUnits(Magick::PixelsPerInchResolution);
    image.density(Magick::Geometry(static_cast<size_t>(dpi + 0.5), static_cast<size_t>(dpi + 0.5)));
  }
  image.magick(coder);
  Magick::Blob blob;
  image.write(&blob);
  return std::string(static_cast<const char*>(blob.data()), blob.length());
}

// The colour profile of the phone photo in tests/data: a real one, which ImageMagick accepts.
std::string PhoneIccProfile() {
  static const std::string icc = [] {
    std::string bytes = enginetest::SharedHeic("iphone_hdr_gainmap_grid.heic");
    tkm::HeifPicture picture;
    std::string error;
    return tkm::DecodeHeif(bytes, picture, true, nullptr, error) ? picture.meta.icc : std::string();
  }();
  return icc;
}

// The payload of a RIFF chunk of a WebP file, or "" when there is none.
std::string WebpChunk(const std::string& file, const char* fourcc) {
  for (size_t at = 12; at + 8 <= file.size();) {
    const size_t size = static_cast<uint8_t>(file[at + 4]) | static_cast<uint8_t>(file[at + 5]) << 8 |
                        static_cast<uint8_t>(file[at + 6]) << 16 | static_cast<size_t>(static_cast<uint8_t>(file[at + 7])) << 24;
    if (file.compare(at, 4, fourcc) == 0) return file.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  return "";
}

// A big-endian Exif block: orientation 6, 72 dpi.
std::string SmallExif() {
  std::string e("MM\0*\0\0\0\x08", 8);
  const auto put16 = [&e](uint16_t v) { e += static_cast<char>(v >> 8); e += static_cast<char>(v & 0xFF); };
  const auto put32 = [&](uint32_t v) { put16(static_cast<uint16_t>(v >> 16)); put16(static_cast<uint16_t>(v)); };
  put16(4);
  put16(0x0112); put16(3); put32(1); put16(6); put16(0);
  put16(0x011A); put16(5); put32(1); put32(62);
  put16(0x011B); put16(5); put32(1); put32(70);
  put16(0x0128); put16(3); put32(1); put16(2); put16(0);
  put32(0);
  put32(72); put32(1);
  put32(72); put32(1);
  return e;
}

const char kXmp[] =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

TEST(PlaneWritersTest, EveryLayoutReadsBackAsImageMagicksFile) {
  enginetest::InitEngineOnce();
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const OwnedPlanes owned = MakePlanes(layout);
    const bool gray = layout.shiftX < 0;
    tkm::PlaneMetadata meta;
    if (!gray) {
      meta.icc = PhoneIccProfile();
      ASSERT_FALSE(meta.icc.empty());
    }
    meta.exif = SmallExif();
    meta.xmp = kXmp;
    meta.dpi = layout.width % 2 ? 299.6 : 0;  // rounded to whole dots per inch, as before
    Magick::Image source;
    std::string error;
    ASSERT_TRUE(tkm::ImportYCbCr(owned.planes, source, error)) << error;
    if (!meta.icc.empty()) source.profile("ICC", Magick::Blob(meta.icc.data(), meta.icc.size()));
    const std::string exif = std::string("Exif\0\0", 6) + meta.exif;
    source.profile("EXIF", Magick::Blob(exif.data(), exif.size()));
    source.profile("XMP", Magick::Blob(meta.xmp.data(), meta.xmp.size()));
    source.orientation(Magick::TopLeftOrientation);
    for (const Format& format : kFormats) {
      SCOPED_TRACE(format.coder);
      std::string why;
      ASSERT_EQ(tkm::PlaneWriterFor(format.coder, owned.planes, 90, !meta.icc.empty(), why), format.writer) << why;
      std::string direct;
      ASSERT_TRUE(tkm::WriteFromPlanes(format.writer, owned.planes, 90, meta, nullptr, direct, error)) << error;
      const std::string magick = MagickWrite(source, format.coder, 90, meta.dpi);
      const Magick::Image ours = Read(direct);
      const Magick::Image theirs = Read(magick);
      ASSERT_EQ(ours.columns(), theirs.columns());
      ASSERT_EQ(ours.rows(), theirs.rows());
      // Planes in WebP's own matrix go in without the trip through RGB (full range only rescaled).
      const bool nativeWebp = !format.lossless && !gray && layout.shiftX == 1 && layout.shiftY == 1 &&
                              layout.kr == 0.299;
      if (format.lossless) {
        EXPECT_EQ(Pixels8(ours), Pixels8(theirs));
      } else if (!nativeWebp) {
        EXPECT_LT(MeanDifference(Pixels8(ours), Pixels8(theirs)), 0.5);  // the same encoder input
      } else if (layout.fromRgb) {
        // Out-of-gamut samples are clipped only through RGB, so only in-gamut planes compare;
        // skipping the conversion moves samples by a little.
        EXPECT_LT(MeanDifference(Pixels8(ours), Pixels8(theirs)), 2.0);
      }
      EXPECT_EQ(ours.matte(), theirs.matte());
      if (std::strcmp(format.coder, "BMP") != 0) {  // BMP holds the profile only
        EXPECT_EQ(Profile(ours, "EXIF"), Profile(theirs, "EXIF"));
        if (format.lossless) {
          EXPECT_EQ(Profile(ours, "XMP"), Profile(theirs, "XMP"));
        } else {
          // ImageMagick names its XMP chunk "XMP\0", which no reader knows; ours is "XMP ".
          EXPECT_EQ(WebpChunk(direct, "XMP "), meta.xmp);
        }
        EXPECT_NEAR(ours.xResolution(), theirs.xResolution(), 0.01);
        EXPECT_EQ(ours.resolutionUnits(), theirs.resolutionUnits());
      }
      EXPECT_EQ(Profile(ours, "ICC"), Profile(theirs, "ICC"));
      if (std::strcmp(format.coder, "BMP") == 0) {
        EXPECT_EQ(direct, magick);  // no freedom left in BMP
      }
    }
  }
}

TEST(PlaneWritersTest, WritersLeaveToImageMagickWhatTheyCannotTake) {
  tkm::YCbCrPlanes jfif;
  jfif.width = jfif.height = 64;
  static const uint8_t sample = 0;
  jfif.y = jfif.cb = jfif.cr = &sample;
  tkm::YCbCrPlanes bt709 = jfif;
  bt709.kr = 0.2126;
  bt709.kb = 0.0722;
  tkm::YCbCrPlanes gray = jfif;
  gray.cb = gray.cr = nullptr;
  tkm::YCbCrPlanes huge = jfif;
  huge.width = huge.height = 40000;
  struct Case {
    const char* name;
    const char* coder;
    const tkm::YCbCrPlanes* planes;
    int quality;
    tkm::PlaneWriter expected;
    bool says;  // a reason is given (formats without a direct writer need none)
    bool profile = false;
  } cases[] = {
      {"JpegFromJfifPlanes", "JPEG", &jfif, 90, tkm::PlaneWriter::Jpeg, false},
      {"JpegFromOtherMatrix", "JPEG", &bt709, 90, tkm::PlaneWriter::None, true},
      {"PngFromOtherMatrix", "PNG", &bt709, 90, tkm::PlaneWriter::Png, false},
      {"WebpLossless", "WEBP", &jfif, 100, tkm::PlaneWriter::None, true},
      {"WebpBeyondItsSizeLimit", "WEBP", &huge, 90, tkm::PlaneWriter::None, true},
      {"BmpBeyondFourGigabytes", "BMP", &huge, 90, tkm::PlaneWriter::None, true},
      {"TiffAnySize", "TIFF", &huge, 90, tkm::PlaneWriter::Tiff, false},
      {"PaletteFormat", "GIF", &jfif, 90, tkm::PlaneWriter::None, false},
      {"PngFamilyCoder", "PNG8", &jfif, 90, tkm::PlaneWriter::None, false},
      {"BmpColourWithProfile", "BMP", &jfif, 90, tkm::PlaneWriter::Bmp, false, true},
      {"BmpGrayWithProfile", "BMP", &gray, 90, tkm::PlaneWriter::None, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(tkm::PlaneWriterFor(c.coder, *c.planes, c.quality, c.profile, why), c.expected);
    EXPECT_EQ(!why.empty(), c.says) << why;
  }
}

// ---- through the engine, from HEIC files ----

void Check(const heif_error& err) {
  if (err.code != heif_error_Ok) throw std::runtime_error(err.message ? err.message : "libheif error");
}

heif_error AppendTo(heif_context*, const void* data, size_t size, void* user) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
  return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
}

enum class Kind { Colour, Alpha, TenBit, Gray };

// A HEIC of a colourful picture with edges and noise; with an Exif block saying "rotate 90"
// for the colour picture, which must not rotate it again (libheif already applied irot).
std::string EncodePicture(Kind kind, int width, int height) {
  heif_context* context = heif_context_alloc();
  heif_image* image = nullptr;
  heif_encoder* encoder = nullptr;
  std::string out;
  try {
    const bool gray = kind == Kind::Gray;
    const int bits = kind == Kind::TenBit ? 10 : 8;
    const heif_chroma chroma = gray ? heif_chroma_monochrome
                               : kind == Kind::Alpha ? heif_chroma_interleaved_RGBA
                               : bits > 8 ? heif_chroma_interleaved_RRGGBB_LE
                                          : heif_chroma_interleaved_RGB;
    Check(heif_image_create(width, height, gray ? heif_colorspace_monochrome : heif_colorspace_RGB, chroma, &image));
    const heif_channel channel = gray ? heif_channel_Y : heif_channel_interleaved;
    Check(heif_image_add_plane(image, channel, width, height, bits));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, channel, &stride);
    const int channels = gray ? 1 : kind == Kind::Alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int v[4] = {(x * 255) / width, (y * 255) / height, ((x / 8 + y / 8) % 2) * 200 + (x * y) % 37,
                          x < width / 2 ? 255 : 96};
        for (int c = 0; c < channels; ++c) {
          if (bits > 8) {
            const int sample = v[c] * 4 + (x % 4);
            plane[y * stride + (x * channels + c) * 2] = static_cast<uint8_t>(sample & 0xFF);
            plane[y * stride + (x * channels + c) * 2 + 1] = static_cast<uint8_t>(sample >> 8);
          } else {
            plane[y * stride + x * channels + c] = static_cast<uint8_t>(v[c]);
          }
        }
      }
    }
    Check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder));
    Check(heif_encoder_set_lossy_quality(encoder, 85));
    heif_image_handle* handle = nullptr;
    Check(heif_context_encode_image(context, image, encoder, nullptr, &handle));
    if (kind == Kind::Colour) {
      const std::string exif = std::string("\0\0\0\0", 4) + SmallExif();  // offset to the TIFF header
      Check(heif_context_add_exif_metadata(context, handle, exif.data(), static_cast<int>(exif.size())));
    }
    heif_image_handle_release(handle);
    heif_writer writer {};
    writer.writer_api_version = 1;
    writer.write = AppendTo;
    Check(heif_context_write(context, &writer, &out));
  } catch (...) {
    if (encoder) heif_encoder_release(encoder);
    if (image) heif_image_release(image);
    heif_context_free(context);
    throw;
  }
  heif_encoder_release(encoder);
  heif_image_release(image);
  heif_context_free(context);
  return out;
}

struct HeicCase {
  const char* name;
  std::string (*make)();
};

const HeicCase kHeicCases[] = {
    {"Colour", [] { return EncodePicture(Kind::Colour, 75, 53); }},
    {"Alpha", [] { return EncodePicture(Kind::Alpha, 64, 40); }},
    {"TenBit", [] { return EncodePicture(Kind::TenBit, 48, 30); }},
    {"Gray", [] { return EncodePicture(Kind::Gray, 41, 27); }},
    // irot 1 and 3, and a mirror: libheif turns the planes upright before anyone writes them.
    {"RotatedQuarter", [] { return enginetest::AssembleHeic({enginetest::Quadrants(96, 64)}, {1, -1, 1, 1}); }},
    {"RotatedThreeQuarters", [] { return enginetest::AssembleHeic({enginetest::Quadrants(96, 64)}, {3, 0, 1, 1}); }},
};

// What the engine wrote before the direct writers: the whole picture as an ImageMagick image
// (libheif's planes converted), through ImageMagick's writer.
std::string MagickReference(const std::string& heic, const char* coder, int quality, double dpi) {
  std::string bytes = heic;
  tkm::HeifPicture picture;
  std::string error;
  if (!tkm::DecodeHeif(bytes, picture, false, nullptr, error)) throw std::runtime_error(error);
  Magick::Image image;
  if (!tkm::ImageFromHeif(picture, image, error)) throw std::runtime_error(error);
  return MagickWrite(image, coder, quality, dpi);
}

TEST(PlaneWritersTest, HeicPhotosConvertAsBeforeWhicheverWriterTakesThem) {
  enginetest::InitEngineOnce();
  qpxtest::TempDir dir;
  const struct {
    const char* program;
    const char* coder;
    bool lossless;
  } formats[] = {{"PNG", "PNG", true}, {"TIF", "TIFF", true}, {"BMP", "BMP", true}, {"WEBP", "WEBP", false}};
  for (const HeicCase& c : kHeicCases) {
    SCOPED_TRACE(c.name);
    const std::string heic = c.make();
    const std::string path = dir.Write(std::string(c.name) + ".heic", heic);
    for (const auto& format : formats) {
      SCOPED_TRACE(format.program);
      const double dpi = std::strcmp(c.name, "Colour") == 0 ? 300 : 0;
      const std::string out = dir.File(std::string(c.name) + "." + format.program);
      enginetest::Reserve(out);
      auto engine = NewEngine();
      ASSERT_TRUE(engine->LoadImage(path.c_str())) << engine->GetLastErrorText();
      ASSERT_TRUE(engine->SetOutputFormat(format.program));
      ASSERT_TRUE(engine->SetQuality(80, format.program, 0));
      if (dpi > 0) {
        ASSERT_TRUE(engine->SetDensity(dpi, 1));
      }
      ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
      const std::string written = qpxtest::ReadFileBytes(out);
      const Magick::Image ours = Read(written);
      const Magick::Image theirs = Read(MagickReference(heic, format.coder, 80, dpi));
      ASSERT_EQ(ours.columns(), theirs.columns());
      ASSERT_EQ(ours.rows(), theirs.rows());
      if (format.lossless) {
        EXPECT_EQ(Pixels8(ours), Pixels8(theirs));
      } else {
        // Lossy: as close to the decoded picture as ImageMagick's file is (photos in WebP's own
        // matrix skip a trip through RGB, so the two files are not the same).
        const auto decoded = Pixels8(Read(MagickReference(heic, "PNG", 80, 0)));
        EXPECT_LT(MeanDifference(Pixels8(ours), decoded), MeanDifference(Pixels8(theirs), decoded) + 0.5);
      }
      EXPECT_EQ(ours.matte(), theirs.matte());
      EXPECT_EQ(Profile(ours, "EXIF"), Profile(theirs, "EXIF"));
      EXPECT_NEAR(ours.xResolution(), theirs.xResolution(), 1.0);
      EXPECT_EQ(engine->GetImageInfo()->channels, c.name == std::string("Alpha") ? 4u : 3u);
    }
  }
}

// A monitor that counts the calls it gets (and those from another thread than its maker's) and,
// when asked, cancels once the first progress report has come.
struct Watch : IMonitorProgress {
  explicit Watch(bool cancelAfterFirstReport) : cancel(cancelAfterFirstReport) {}
  bool OnProgress(const char*, int32_t, int32_t) override {
    Note();
    ++progress;
    return true;
  }
  bool IsCancelled() override {
    Note();
    return cancel && progress > 0;
  }
  void Note() {
    ++reports;
    if (std::this_thread::get_id() != owner) ++elsewhere;
  }
  const bool cancel;
  std::atomic<int> progress { 0 };
  const std::thread::id owner { std::this_thread::get_id() };
  std::atomic<int> reports { 0 };
  std::atomic<int> elsewhere { 0 };
};

// Loads the HEIC and saves it in the format under the watch; the engine's error text on failure.
bool SaveWatched(const std::string& heic, const char* format, const std::string& out, Watch& watch,
                 std::string& error) {
  enginetest::Reserve(out);
  auto engine = NewEngine();
  if (!engine->LoadImage(heic.c_str()) || !engine->SetOutputFormat(format)) {
    error = engine->GetLastErrorText();
    return false;
  }
  engine->SetProgressMonitor(1, &watch);
  const bool saved = engine->SaveImage(out.c_str());
  error = saved ? "" : engine->GetLastErrorText();
  return saved;
}

// Cancelling a direct write stops it with the engine's cancel text and leaves the reserved
// output empty, as a cancelled ImageMagick write does.
TEST(PlaneWritersTest, CancelStopsEveryDirectWriter) {
  enginetest::InitEngineOnce();
  qpxtest::TempDir dir;
  const std::string heic = dir.Write("photo.heic", EncodePicture(Kind::Colour, 96, 80));
  for (const char* format : {"PNG", "WEBP", "TIF", "BMP"}) {
    SCOPED_TRACE(format);
    const std::string out = dir.File(std::string("cancelled.") + format);
    Watch watch(true);
    std::string error;
    EXPECT_FALSE(SaveWatched(heic, format, out, watch, error));
    EXPECT_EQ(error, "Err:操作已取消");
    EXPECT_GT(watch.reports.load(), 0);
    EXPECT_EQ(qpxtest::ReadFileBytes(out).size(), 0u);
  }
}

// Phone photos reach WebP rescaled from full to studio range: every value, in the vector part of
// a row and in its tail, lands on the nearest studio value.
TEST(PlaneWritersTest, FullRangeSamplesLandOnTheNearestStudioValue) {
  std::vector<uint8_t> in(256 + 7);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i < 256 ? i : 255 - 40 * (i - 256));
  for (const bool chroma : {false, true}) {
    SCOPED_TRACE(chroma ? "chroma" : "luma");
    std::vector<uint8_t> out(in.size());
    tkm::StudioRangeRow(in.data(), out.data(), static_cast<int>(in.size()), chroma);
    for (size_t i = 0; i < in.size(); ++i) {
      const int v = in[i];
      const long expected = chroma ? 128 + std::lround((v - 128) * 224 / 255.0) : 16 + std::lround(v * 219 / 255.0);
      ASSERT_EQ(out[i], expected) << "value " << v << " at " << i;
    }
  }
}

// Every report reaches the monitor on the thread that saves (WebP's analysis runs in two halves
// at once; only the saving thread's half reports).
TEST(PlaneWritersTest, ProgressStaysOnTheSavingThread) {
  enginetest::InitEngineOnce();
  qpxtest::TempDir dir;
  const std::string heic = dir.Write("photo.heic", EncodePicture(Kind::Colour, 320, 240));
  for (const char* format : {"PNG", "WEBP", "TIF", "BMP"}) {
    SCOPED_TRACE(format);
    Watch watch(false);
    std::string error;
    ASSERT_TRUE(SaveWatched(heic, format, dir.File(std::string("reported.") + format), watch, error)) << error;
    EXPECT_GT(watch.reports.load(), 0);
    EXPECT_EQ(watch.elsewhere.load(), 0);
  }
}

}  // namespace

namespace {

// GIF stays ImageMagick's, with the palette made before its writer runs: the file must be the
// one the writer makes on its own, and a cancel during the dither must still stop the save.
TEST(PlaneWritersTest, GifIsImageMagicksFileAndItsDitherCanBeCancelled) {
  struct CancelOnDither : IMonitorProgress {
    bool OnProgress(const char* tag, int32_t, int32_t) override {
      if (std::strncmp(tag, "Dither", 6) == 0) dithered = true;
      return true;
    }
    bool IsCancelled() override { return cancel && dithered; }
    bool cancel { false };
    bool dithered { false };
  };
  enginetest::InitEngineOnce();
  qpxtest::TempDir dir;
  const std::string heic = EncodePicture(Kind::Colour, 120, 90);
  const std::string path = dir.Write("photo.heic", heic);
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "written");
    const std::string out = dir.File(cancel ? "cancelled.gif" : "photo.gif");
    enginetest::Reserve(out);
    CancelOnDither dither;
    dither.cancel = cancel;
    auto engine = NewEngine();
    engine->SetProgressMonitor(3, &dither);
    ASSERT_TRUE(engine->LoadImage(path.c_str())) << engine->GetLastErrorText();
    ASSERT_TRUE(engine->SetOutputFormat("GIF"));
    if (cancel) {
      EXPECT_FALSE(engine->SaveImage(out.c_str()));
      EXPECT_STREQ(engine->GetLastErrorText(), "Err:操作已取消");
      EXPECT_EQ(qpxtest::ReadFileBytes(out).size(), 0u);
    } else {
      ASSERT_TRUE(engine->SaveImage(out.c_str())) << engine->GetLastErrorText();
      EXPECT_TRUE(dither.dithered);
      EXPECT_EQ(qpxtest::ReadFileBytes(out), MagickReference(heic, "GIF", 0, 0));
    }
  }
}

}  // namespace
