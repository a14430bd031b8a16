// The engine's HEIC planes are libheif's, to the bit: libheif's own decoder and conversions on one
// side, the engine's plane decoder and second conversion on the other, over chroma layouts,
// matrices, ranges, odd sizes, transformations and grids.

#include "EngineFixture.h"
#include "HeifContainer.h"
#include "HeifDecoder.h"
#include "HeifFixture.h"
#include "HevcPlaneDecoder.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// EncodeNoisy and LibheifPlanes catch what this throws and carry on to their clean-up, so the
// libheif message itself does not reach the test output.
void Check(const heif_error& err) {
  if (err.code != heif_error_Ok) throw std::runtime_error(err.message ? err.message : "libheif error");
}

// Output may come in several pieces, so it is appended to the string that `user` points at.
heif_error AppendTo(heif_context*, const void* data, size_t size, void* user) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
  return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// One way of coding a picture. `matrix`, `primaries` and `fullRange` go both into the nclx profile
// and into the x265 parameters, while `name` only labels failures.
struct Coding {
  const char* name;
  const char* chroma;  // the encoder's layout: "420", "422", "444"
  int matrix;
  bool fullRange;
  int primaries;
};

// The rows cover the three chroma layouts and both ranges. A new row with a matrix that the plane
// decoder leaves to libheif would also need the `decoderConverts` condition in the first test
// adapted.
const Coding kCodings[] = {
    {"Bt601Full420", "420", 6, true, 1},
    {"Bt709Studio420", "420", 1, false, 1},
    {"Bt601Studio422", "422", 6, false, 6},
    {"Bt2020Full444", "444", 9, true, 9},
    {"Unspecified420", "420", 2, true, 2},
    {"Identity444", "444", 0, true, 1},  // the decoder leaves this one to libheif
};

// A picture with gradients, edges, saturated colours and noise, coded as asked; the profile goes
// into the bitstream, and into an nclx box when asked. A size the coder cannot code exactly
// becomes a one-tile grid that cuts it.
std::string EncodeNoisy(int width, int height, const Coding& coding, unsigned seed, bool nclxBox = false,
                        bool codedAsIs = false) {
  // Objects are released after the try block on both paths, so the pointers that libheif fills in
  // later start as null.
  heif_context* context = heif_context_alloc();
  heif_image* image = nullptr;
  heif_encoder* encoder = nullptr;
  heif_encoding_options* options = heif_encoding_options_alloc();
  heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
  std::string out;
  try {
    Check(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image));
    Check(heif_image_add_plane(image, heif_channel_interleaved, width, height, 8));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // The generator is plain unsigned arithmetic that wraps, so a seed gives the same picture on
    // every run, and different seeds give tiles that can be told apart.
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        state = state * 1103515245u + 12345u;
        // The upper bits of the state are used, giving noise from -20 to 20.
        const int noise = static_cast<int>((state >> 16) % 41) - 20;
        // Red rises to the right, green is a checkerboard of 5 x 3 pixels, and blue rises
        // downwards with the noise reversed. At width 80 the red ramp ends at 79 * 255 / 80 = 251,
        // so noise can push it to 271; the clamp below is therefore needed before the cast.
        const int v[3] = {x * 255 / width + noise, ((x / 5 + y / 3) % 2) * 255, y * 255 / height - noise};
        for (int c = 0; c < 3; ++c) plane[y * stride + 3 * x + c] = static_cast<uint8_t>(std::clamp(v[c], 0, 255));
      }
    }
    Check(heif_nclx_color_profile_set_matrix_coefficients(nclx, static_cast<uint16_t>(coding.matrix)));
    Check(heif_nclx_color_profile_set_color_primaries(nclx, static_cast<uint16_t>(coding.primaries)));
    nclx->full_range_flag = coding.fullRange ? 1 : 0;
    // The options only borrow the profile, so it has to live until encoding is done and is freed
    // by its own call.
    options->output_nclx_profile = nclx;
    // The option suppresses the box, hence the reversed value: asking for an nclx box means
    // setting it to 0.
    options->macOS_compatibility_workaround_no_nclx_profile = nclxBox ? 0 : 1;
    // With the workaround on, an odd size is wrapped in a grid; switching it off gives the picture
    // coded as it is.
    options->macOS_compatibility_workaround = codedAsIs ? 0 : 1;
    Check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder));
    Check(heif_encoder_set_lossy_quality(encoder, 60));
    Check(heif_encoder_set_parameter(encoder, "chroma", coding.chroma));
    // The bitstream's own description, whatever libheif derives from the profile.
    Check(heif_encoder_set_parameter(encoder, "x265:colormatrix", std::to_string(coding.matrix).c_str()));
    Check(heif_encoder_set_parameter(encoder, "x265:colorprim", std::to_string(coding.primaries).c_str()));
    // The range in the bitstream must match full_range_flag above, or the file would describe its
    // samples in two ways.
    Check(heif_encoder_set_parameter(encoder, "x265:range", coding.fullRange ? "full" : "limited"));
    Check(heif_context_encode_image(context, image, encoder, options, nullptr));
    heif_writer writer {};
    writer.writer_api_version = 1;
    writer.write = AppendTo;
    Check(heif_context_write(context, &writer, &out));
  } catch (...) {
    // Empty output doubles as the failure mark. Clearing it also discards a partly written file,
    // and the exception is thrown only after everything has been released.
    out.clear();
  }
  if (encoder) heif_encoder_release(encoder);
  if (image) heif_image_release(image);
  heif_encoding_options_free(options);
  heif_nclx_color_profile_free(nclx);
  heif_context_free(context);
  if (out.empty()) throw std::runtime_error("could not encode the test picture");
  return out;
}

// Samples of one decoded picture, stored without row padding so that planes from two decoders with
// different strides can be compared as whole vectors.
struct Planes {
  int width { 0 };
  int height { 0 };
  std::vector<uint8_t> y, cb, cr;  // rows without padding
};

// Takes `width` bytes from each row and skips the rest: with stride 96 and width 75, 21 bytes per
// row are left out. Earlier contents of `to` are dropped.
void CopyPlane(const uint8_t* from, int stride, int width, int height, std::vector<uint8_t>& to) {
  to.clear();
  for (int row = 0; row < height; ++row) to.insert(to.end(), from + row * stride, from + row * stride + width);
}

// Any name other than "420" and "422" is taken as 4:4:4, so a misspelt layout would not be noticed
// here.
heif_chroma ChromaOf(const char* layout) {
  return std::strcmp(layout, "420") == 0 ? heif_chroma_420 : std::strcmp(layout, "422") == 0 ? heif_chroma_422
                                                                                              : heif_chroma_444;
}

// What libheif alone gives when asked for the coded layout.
Planes LibheifPlanes(const std::string& file, heif_chroma chroma) {
  // The reference side of the comparison. On failure it returns empty planes and does not throw;
  // ExpectSamePlanes relies on that to report it.
  heif_context* context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  Planes out;
  try {
    // libheif reads straight from `file`, so the string must stay alive and unchanged until the
    // context is freed below.
    Check(heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr));
    Check(heif_context_get_primary_image_handle(context, &handle));
    Check(heif_decode_image(handle, &image, heif_colorspace_YCbCr, chroma, nullptr));
    const auto copy = [image](heif_channel channel, std::vector<uint8_t>& to) {
      int stride = 0;
      const uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
      // Each channel is asked for its own size, so the rounding of odd chroma sizes is libheif's
      // and is checked against the engine's by the length of the vectors.
      CopyPlane(plane, stride, heif_image_get_width(image, channel), heif_image_get_height(image, channel), to);
    };
    out.width = heif_image_get_width(image, heif_channel_Y);
    out.height = heif_image_get_height(image, heif_channel_Y);
    copy(heif_channel_Y, out.y);
    copy(heif_channel_Cb, out.cb);
    copy(heif_channel_Cr, out.cr);
  } catch (...) {
    out = Planes {};
  }
  if (image) heif_image_release(image);
  if (handle) heif_image_handle_release(handle);
  heif_context_free(context);
  return out;
}

Planes EnginePlanes(const std::string& file) {
  // The decoder works on a copy, so the caller can still hand the same `file` to libheif
  // afterwards.
  std::string bytes = file;
  tkm::HeifPicture picture;
  std::string error;
  if (!tkm::DecodeHeif(bytes, picture, true, nullptr, error)) throw std::runtime_error(error);
  // Without planes there would be nothing to compare, so a picture held in another form fails the
  // test here.
  if (!picture.HasPlanes()) throw std::runtime_error("the picture was not kept as planes");
  const tkm::YCbCrPlanes& p = picture.Planes();
  Planes out;
  out.width = p.width;
  out.height = p.height;
  CopyPlane(p.y, p.yStride, p.width, p.height, out.y);
  // Chroma sizes round up: width 75 with shift 1 gives (75 + 1) >> 1 = 38, and with shift 0 it
  // stays 75.
  const int cw = (p.width + p.chromaShiftX) >> p.chromaShiftX;
  const int ch = (p.height + p.chromaShiftY) >> p.chromaShiftY;
  CopyPlane(p.cb, p.cStride, cw, ch, out.cb);
  CopyPlane(p.cr, p.cStride, cw, ch, out.cr);
  return out;
}

// The ASSERT lines leave only this function; the calling test goes on with its next check.
void ExpectSamePlanes(const Planes& ours, const Planes& theirs) {
  // Checked first, because two failed decodes with empty planes would otherwise count as equal.
  ASSERT_FALSE(theirs.y.empty());
  ASSERT_EQ(ours.width, theirs.width);
  ASSERT_EQ(ours.height, theirs.height);
  // Comparing inside EXPECT_TRUE keeps a mismatch to one short message instead of a dump of both
  // vectors.
  EXPECT_TRUE(ours.y == theirs.y) << "luma differs";
  EXPECT_TRUE(ours.cb == theirs.cb) << "Cb differs";
  EXPECT_TRUE(ours.cr == theirs.cr) << "Cr differs";
}

// `file` is taken by value, so the caller's graph stays as it was and can serve for further
// variants. The property goes to the last item, which must therefore be the primary image.
std::string WithProperty(enginetest::HeifFile file, const char* type, char value) {
  file.items.back().properties.push_back({enginetest::PropertyBox(type, std::string(1, value)), true});
  return enginetest::BuildHeif(file);
}

// Layouts of the same coded pictures: the bitstream alone (the profile only in it), rotated and
// mirrored, and a grid whose canvas cuts its tiles at odd sizes.
std::vector<std::pair<std::string, std::string>> Layouts(const Coding& coding) {
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("OddSizeInOneTileGrid", EncodeNoisy(75, 53, coding, 1));
  out.emplace_back("OddSizeCodedAsIs", EncodeNoisy(75, 53, coding, 1, false, true));
  // The tile is coded once and shared by the plain, rotated and mirrored files, so these differ
  // only in their item properties. CodedPrimary keeps just hvcC and data, which leaves the colour
  // profile to the bitstream.
  const enginetest::EncodedTile tile = enginetest::CodedPrimary(EncodeNoisy(80, 64, coding, 2), 80, 64);
  enginetest::HeifFile plain;
  plain.items.push_back(enginetest::TileItem(1, tile, false));
  out.emplace_back("Plain", enginetest::BuildHeif(plain));
  out.emplace_back("RotatedQuarter", WithProperty(plain, "irot", 1));
  enginetest::HeifFile mirrored = plain;
  // The rotation is stored here and the mirroring is appended by WithProperty, so the file lists
  // irot before imir.
  mirrored.items.back().properties.push_back({enginetest::PropertyBox("irot", std::string(1, 3)), true});
  out.emplace_back("RotatedThreeQuartersMirrored", WithProperty(mirrored, "imir", 1));

  enginetest::HeifFile grid;
  for (uint32_t i = 1; i <= 4; ++i) {
    // Seeds 3 to 6 give four different tiles, so a tile put in the wrong place shows up as a
    // difference.
    grid.items.push_back(enginetest::TileItem(i, enginetest::CodedPrimary(EncodeNoisy(64, 64, coding, i + 2), 64, 64), true));
  }
  enginetest::HeifItem canvas;
  canvas.id = 5;
  canvas.type = "grid";
  // Four 64 x 64 tiles cover 128 x 128, so the canvas cuts 3 columns and 27 rows. In 4:2:0 its
  // chroma is 63 x 51, with the last column and row covering just one luma column or row.
  canvas.data = enginetest::GridData(2, 2, 125, 101);
  canvas.properties = {{enginetest::IspeBox(125, 101), false}};
  // The canvas must be added last, since WithProperty below changes the last item.
  grid.items.push_back(canvas);
  grid.primary = 5;
  grid.references.push_back({"dimg", 5, {1, 2, 3, 4}});
  out.emplace_back("GridCutAtOddSize", enginetest::BuildHeif(grid));
  out.emplace_back("GridRotated", WithProperty(grid, "irot", 1));
  return out;
}

// Whether the engine's own decoder and conversion run: only where the installed libheif converts
// as they do (checked once by the engine); the planes equal libheif's own either way.
bool OwnPlanesRun() {
  // A disagreement does not skip the tests: the planes are still compared, and only the expected
  // use of the engine's converter changes.
  const bool agrees = tkm::PlaneDecoderAgreesWithLibheif();
  if (!agrees) std::fprintf(stderr, "note: the installed libheif converts otherwise; the plane decoder is off\n");
  return agrees;
}

// Checks two things for each file: that the samples are equal, and which converter produced them.
// Equality alone would also hold if the engine quietly left all the work to libheif.
TEST(HevcPlaneDecoderTest, PlanesAreLibheifsOwnToTheBit) {
  enginetest::InitEngineOnce();
  const bool own = OwnPlanesRun();
  for (const Coding& coding : kCodings) {
    SCOPED_TRACE(coding.name);
    const heif_chroma chroma = ChromaOf(coding.chroma);
    // With an nclx box on the coded image, which decides the conversion: libheif converts to RGB,
    // the engine the rest.
    const std::string encoded = EncodeNoisy(80, 64, coding, 1, true);
    {
      SCOPED_TRACE("WithNclxBox");
      // The counter is not reset between files, so only its change across the decode tells
      // anything.
      const uint64_t before = tkm::PlaneDecoderConversions();
      ExpectSamePlanes(EnginePlanes(encoded), LibheifPlanes(encoded, chroma));
      EXPECT_EQ(tkm::PlaneDecoderConversions(), before);
    }
    // The bitstream's profile alone: the engine's decoder converts, unless libheif's formula
    // is one it leaves alone.
    const bool decoderConverts = coding.matrix != 0;
    for (const auto& [name, file] : Layouts(coding)) {
      SCOPED_TRACE(name);
      const uint64_t before = tkm::PlaneDecoderConversions();
      ExpectSamePlanes(EnginePlanes(file), LibheifPlanes(file, chroma));
      // Both sides are booleans, so an unexpected conversion fails just as a missing one does. Any
      // increase counts; the number of conversions per file is left open.
      EXPECT_EQ(tkm::PlaneDecoderConversions() > before, own && decoderConverts);
    }
  }
}

TEST(HevcPlaneDecoderTest, PhonePhotoPlanesAreLibheifsOwn) {
  enginetest::InitEngineOnce();
  const std::string file = enginetest::SharedHeic("iphone_hdr_gainmap_grid.heic");
  // libheif 1.15 reads the phone's file only once its metadata reference is repaired, as the
  // engine does before decoding.
  tkm::heif::Container container;
  std::string repaired, error;
  // Parsing comes first because the repair works from the parsed container as well as from the
  // bytes.
  ASSERT_TRUE(tkm::heif::ParseContainer(file, container, error)) << error;
  ASSERT_NE(tkm::heif::RepairForLibheif(file, container, repaired, error), tkm::heif::RepairOutcome::Failed) << error;
  const bool own = OwnPlanesRun();
  const uint64_t before = tkm::PlaneDecoderConversions();
  // The engine gets the file as it is, libheif the repaired bytes. When the repair leaves
  // `repaired` empty, libheif reads the original.
  ExpectSamePlanes(EnginePlanes(file), LibheifPlanes(repaired.empty() ? file : repaired, heif_chroma_420));
  EXPECT_EQ(tkm::PlaneDecoderConversions() > before, own);
}

// libheif 1.15's two steps written plainly, one sample at a time: the engine's vector code must
// give the same samples on any planes, whatever the installed libheif does.
uint8_t PlainClip(float v) {
  // Adding 0.5 and truncating rounds non-negative values to the nearest: 254.6 becomes 255. The
  // cast truncates towards zero, so slightly negative values give 0, and larger ones are clamped:
  // -3 becomes -2 and then 0.
  const long x = static_cast<long>(v + 0.5f);
  return static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x);
}

void PlainToRgb(const std::vector<uint8_t>& y, const std::vector<uint8_t>& cb, const std::vector<uint8_t>& cr, int width,
                int height, int shiftX, int shiftY, int matrix, bool fullRange, std::vector<uint8_t> (&rgb)[3]) {
  float kr = 0, kb = 0;
  if (matrix == 1) kr = 0.2126f, kb = 0.0722f;
  if (matrix == 5 || matrix == 6) kr = 0.299f, kb = 0.114f;
  if (matrix == 9) kr = 0.2627f, kb = 0.0593f;
  // These factors stay in force for matrices without an entry above, such as 2 and 3 in the test
  // below.
  float rCr = 1.402f, gCb = -0.344136f, gCr = -0.714136f, bCb = 1.772f;
  if (kr != 0 || kb != 0) {
    rCr = 2 * (-kr + 1);
    // kb + kr - 1 is negative, which makes both green factors negative. For matrix 1 the red
    // factor is 2 * 0.7874 = 1.5748 and the blue one 1.8556. Results are compared exactly, so
    // reordering this float arithmetic could tip a sample over a rounding edge.
    gCb = 2 * kb * (-kb + 1) / (kb + kr - 1);
    gCr = 2 * kr * (-kr + 1) / (kb + kr - 1);
    bCb = 2 * (-kb + 1);
  }
  const int cw = (width + shiftX) >> shiftX;
  for (auto& plane : rgb) plane.assign(static_cast<size_t>(width) * height, 0);
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      // Chroma is repeated, not interpolated: with a shift of 1, pixels 2 and 3 both read chroma
      // column 1.
      const size_t c = static_cast<size_t>(row >> shiftY) * cw + (x >> shiftX);
      float l = y[static_cast<size_t>(row) * width + x];
      float u = static_cast<float>(cb[c] - 128), v = static_cast<float>(cr[c] - 128);
      // Studio range is stretched before the matrix is applied. Luma 16 becomes 0 and luma 235
      // becomes 219 * 1.1689 = 255.99, which PlainClip turns into 255.
      if (!fullRange) {
        l = (l - 16.0f) * 1.1689f;
        u = u * 1.1429f;
        v = v * 1.1429f;
      }
      const size_t at = static_cast<size_t>(row) * width + x;
      rgb[0][at] = PlainClip(l + rCr * v);
      rgb[1][at] = PlainClip(l + gCb * u + gCr * v);
      rgb[2][at] = PlainClip(l + bCb * u);
    }
  }
}

// Takes no matrix or range: this step uses one fixed set of full-range factors, however the
// picture was coded.
void PlainToYCbCr(const std::vector<uint8_t> (&rgb)[3], int width, int height, int shiftX, int shiftY, Planes& out) {
  out.width = width;
  out.height = height;
  out.y.assign(static_cast<size_t>(width) * height, 0);
  for (size_t i = 0; i < out.y.size(); ++i) {
    out.y[i] = PlainClip(static_cast<float>(rgb[0][i]) * 0.299f + static_cast<float>(rgb[1][i]) * 0.587f +
                         static_cast<float>(rgb[2][i]) * 0.114f);
  }
  out.cb.clear();
  out.cr.clear();
  // Stepping by 1 << shiftY visits the first row of each chroma row: height 7 gives rows 0, 2, 4
  // and 6, the same count as (7 + 1) >> 1.
  for (int row = 0; row < height; row += 1 << shiftY) {
    for (int x = 0; x < width; x += 1 << shiftX) {
      const auto at = [&](int xx, int yy) { return static_cast<size_t>(yy) * width + xx; };
      float c[3];
      for (int k = 0; k < 3; ++k) {
        c[k] = rgb[k][at(x, row)];
        if (shiftX || shiftY) {
          // In 4:2:2 both neighbours fall back to the sample itself, so the average of four equals
          // the left sample. In 4:2:0 a missing neighbour at the edge is replaced by the existing
          // one, which then counts twice.
          const int x2 = x + 1 < width && shiftX && shiftY ? x + 1 : x;
          const int y2 = row + 1 < height && shiftY ? row + 1 : row;
          c[k] += rgb[k][at(x2, row)];
          c[k] += rgb[k][at(x, y2)];
          c[k] += rgb[k][at(x2, y2)];
          c[k] *= 0.25f;
        }
      }
      // 128 is the neutral chroma value, so grey input gives 128 in both planes.
      out.cb.push_back(PlainClip(c[0] * -0.168735f + c[1] * -0.331264f + c[2] * 0.5f + 128));
      out.cr.push_back(PlainClip(c[0] * 0.5f + c[1] * -0.418688f + c[2] * -0.081312f + 128));
    }
  }
}

// Feeds random samples to both conversions directly, without a file or decoder, so it holds
// whether or not the installed libheif agrees with the engine.
TEST(HevcPlaneDecoderTest, BothStepsGiveThePlainFormulasSamples) {
  unsigned state = 12345;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  const struct { int shiftX, shiftY; } layouts[] = {{1, 1}, {1, 0}, {0, 0}};
  // The odd sizes reach the edge cases, and widths such as 33 and 70 leave a remainder after
  // blocks of 16 or 32 samples. 33 x 7 in 4:2:0 has 17 x 4 chroma samples.
  const struct { int width, height; } sizes[] = {{16, 2}, {33, 7}, {70, 5}, {1024, 257}};
  for (const auto& layout : layouts) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " shift " +
                   std::to_string(layout.shiftX) + std::to_string(layout.shiftY));
      const int w = size.width, h = size.height;
      const int cw = (w + layout.shiftX) >> layout.shiftX, ch = (h + layout.shiftY) >> layout.shiftY;
      std::vector<uint8_t> y(static_cast<size_t>(w) * h), cb(static_cast<size_t>(cw) * ch), cr(cb.size());
      for (auto* plane : {&y, &cb, &cr}) {
        for (auto& v : *plane) v = next();
      }
      // 2 and 3 have no entry in PlainToRgb and so test its default factors; 5 and 6 share one
      // entry.
      for (const int matrix : {1, 2, 5, 6, 9, 3}) {
        for (const bool fullRange : {true, false}) {
          SCOPED_TRACE("matrix " + std::to_string(matrix) + (fullRange ? " full" : " studio"));
          std::vector<uint8_t> expected[3];
          PlainToRgb(y, cb, cr, w, h, layout.shiftX, layout.shiftY, matrix, fullRange, expected);
          std::vector<uint8_t> r(y.size()), g(y.size()), b(y.size());
          ASSERT_TRUE(tkm::RgbFromYCbCr(y.data(), w, cb.data(), cw, cr.data(), cw, w, h, layout.shiftX, layout.shiftY,
                                        matrix, fullRange, r.data(), w, g.data(), w, b.data(), w));
          EXPECT_EQ(r, expected[0]);
          EXPECT_EQ(g, expected[1]);
          EXPECT_EQ(b, expected[2]);
        }
      }
      // The second step gets fresh random samples and not the output of the first, so an error in
      // one cannot hide or cause a failure in the other.
      std::vector<uint8_t> rgb[3];
      for (auto& plane : rgb) {
        plane.resize(y.size());
        for (auto& v : plane) v = next();
      }
      Planes plain;
      PlainToYCbCr(rgb, w, h, layout.shiftX, layout.shiftY, plain);
      tkm::OwnedYCbCr ours;
      std::string error;
      ASSERT_TRUE(tkm::YCbCrFromRgb444(rgb[0].data(), w, rgb[1].data(), w, rgb[2].data(), w, w, h, layout.shiftX,
                                       layout.shiftY, ours, error))
          << error;
      EXPECT_EQ(ours.y, plain.y);
      EXPECT_EQ(ours.cb, plain.cb);
      EXPECT_EQ(ours.cr, plain.cr);
    }
  }
  // Formulas the plane decoder leaves to libheif.
  std::vector<uint8_t> one(16 * 2, 128), out(16 * 2);
  // The planes are well formed, 16 x 2 luma with 8 x 1 chroma, so the matrix is what has to make
  // the call return false.
  for (const int matrix : {0, 8, 12, 13}) {
    EXPECT_FALSE(tkm::RgbFromYCbCr(one.data(), 16, one.data(), 8, one.data(), 8, 16, 2, 1, 1, matrix, true, out.data(),
                                   16, out.data(), 16, out.data(), 16))
        << matrix;
  }
}

TEST(HevcPlaneDecoderTest, RgbToYCbCrHandlesOddEdgesAndEveryLayout) {
  // 3 x 3 RGB: the last column and row of 4:2:0 average only what exists; 4:2:2 takes the left
  // sample of each pair; 4:4:4 every sample.
  const uint8_t r[9] = {255, 0, 10, 20, 30, 40, 50, 60, 255};
  const uint8_t g[9] = {0, 255, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t b[9] = {0, 0, 255, 0, 0, 0, 0, 0, 0};
  // Same rounding as PlainClip, with the clamp done on the integer. Pure red gives 128.5 - 43.03 =
  // 85, pure green 128.5 - 84.47 = 44.
  const auto cb = [](float rr, float gg, float bb) {
    const int v = static_cast<int>(rr * -0.168735f + gg * -0.331264f + bb * 0.5f + 128 + 0.5f);
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
  };
  // The expected values spell out the averaging. In 4:2:0 the second sample lies on the last
  // column, so 10 and 40 count twice: (10 + 10 + 40 + 40) / 4 = 25 for red. The last sample is the
  // corner alone, 255.
  struct Case {
    int shiftX, shiftY;
    std::vector<uint8_t> expected;
  } cases[] = {
      {1, 1, {cb((255 + 0 + 20 + 30) * 0.25f, 255 * 0.25f, 0), cb((10 + 40) * 2 * 0.25f, 0, 255 * 2 * 0.25f),
              cb((50 + 60) * 2 * 0.25f, 0, 0), cb(255, 0, 0)}},
      {1, 0, {cb(255, 0, 0), cb(10, 0, 255), cb(20, 0, 0), cb(40, 0, 0), cb(50, 0, 0), cb(255, 0, 0)}},
      {0, 0, {cb(255, 0, 0), cb(0, 255, 0), cb(10, 0, 255), cb(20, 0, 0), cb(30, 0, 0), cb(40, 0, 0), cb(50, 0, 0),
              cb(60, 0, 0), cb(255, 0, 0)}},
  };
  for (const Case& c : cases) {
    // The sum is 2, 1 or 0 for the three cases, which is enough to tell them apart in a failure
    // message.
    SCOPED_TRACE(c.shiftX + c.shiftY);
    tkm::OwnedYCbCr out;
    std::string error;
    ASSERT_TRUE(tkm::YCbCrFromRgb444(r, 3, g, 3, b, 3, 3, 3, c.shiftX, c.shiftY, out, error)) << error;
    // Comparing whole vectors also checks the number of samples: 4, 6 and 9.
    EXPECT_EQ(out.cb, c.expected);
    // Luma does not depend on the chroma layout, so the same values hold for each case: 76.2
    // rounds down to 76 and 149.7 up to 150.
    EXPECT_EQ(out.y[0], 76);  // 255 * 0.299
    EXPECT_EQ(out.y[1], 150);  // 255 * 0.587
  }
  tkm::OwnedYCbCr out;
  std::string error;
  // A width of 0 must be refused with a reason; `error` is a new string here, so its text can only
  // come from this call.
  EXPECT_FALSE(tkm::YCbCrFromRgb444(r, 3, g, 3, b, 3, 0, 3, 1, 1, out, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
