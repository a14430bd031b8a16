/*
 * Encodes small pictures with libheif and writes HEIF files box by box around the coded data.
 * EncodeHeic yields a complete file, from which CodedPrimary cuts the hvcC box and the coded
 * bytes; TileItem turns these into an item, and BuildHeif serialises the item graph. The layout
 * functions differ only in the graph they describe, so byte offsets, property indices and sizes
 * are worked out in BuildHeif alone. Items refer to one another by id, while properties are
 * numbered by their position in the file.
 */
#include "HeifFixture.h"

#include "HeifContainer.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <stdexcept>

namespace enginetest {
namespace {

using tkm::heif::FourCC;

// Throwing lets EncodeHeic release its libheif objects in one catch block. The message pointer may
// be null, which std::runtime_error must not be given.
void Check(const heif_error& err) {
  if (err.code != heif_error_Ok) throw std::runtime_error(err.message ? err.message : "libheif error");
}

// Appends and never assigns, so output delivered in several calls still ends up whole. `user` is
// the string handed to heif_context_write.
heif_error WriteToString(heif_context*, const void* data, size_t size, void* user) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
  return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// Big-endian, as ISO media boxes require: 300 in 2 bytes becomes 01 2C. Bits above the requested
// width are dropped silently, so the caller must choose a width that fits.
void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The size field counts its own 8 header bytes, so a 4-byte payload gives 12. `type` must point at
// four or more characters, because exactly four are read.
std::string Box(const char* type, const std::string& payload) {
  std::string box;
  Put(box, 8 + payload.size(), 4);
  box += std::string(type, 4);
  return box + payload;
}

// Version fills the top byte and flags the lower 24 bits: version 2 with flag 1 is written as 02
// 00 00 01.
std::string FullBox(const char* type, uint32_t version, uint32_t flags, const std::string& payload) {
  std::string head;
  Put(head, (version << 24) | flags, 4);
  return Box(type, head + payload);
}

}  // namespace

// Only the bottom-right quadrant reacts to `alpha`: it stays white in colour but becomes fully
// transparent.
Picture Quadrants(int width, int height, bool alpha) {
  Picture p;
  p.width = width;
  p.height = height;
  p.alpha = alpha;
  p.quadrant[0] = {255, 0, 0, 255};
  p.quadrant[1] = {0, 255, 0, 255};
  p.quadrant[2] = {0, 0, 255, 255};
  p.quadrant[3] = {255, 255, 255, static_cast<uint8_t>(alpha ? 0 : 255)};
  return p;
}

Picture Flat(int width, int height, Rgba colour) {
  Picture p;
  p.width = width;
  p.height = height;
  for (Rgba& q : p.quadrant) q = colour;
  return p;
}

// The pointers start as null so that the catch block can tell which objects exist, whichever step
// fails.
std::string EncodeHeic(const Picture& picture) {
  heif_context* context = heif_context_alloc();
  heif_image* image = nullptr;
  heif_encoder* encoder = nullptr;
  heif_image_handle* handle = nullptr;
  std::string out;
  try {
    const heif_chroma chroma = picture.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    Check(heif_image_create(picture.width, picture.height, heif_colorspace_RGB, chroma, &image));
    Check(heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height, 8));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const int step = picture.alpha ? 4 : 3;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        // Rows choose 0 or 2, columns add 0 or 1: in a 64 x 64 picture, x = 40 and y = 10 give
        // quadrant 1. With an odd size the right and bottom halves get the extra pixel.
        const int q = (y >= picture.height / 2 ? 2 : 0) + (x >= picture.width / 2 ? 1 : 0);
        // Rows are addressed by libheif's stride, which may be larger than width * step.
        uint8_t* p = plane + y * stride + x * step;
        const Rgba& c = picture.quadrant[q];
        const auto coded = [&](uint8_t v) {
          // Adding 127 rounds to the nearest value: 200 at alpha 128 is (25600 + 127) / 255 = 100.
          return picture.premultiplied ? static_cast<uint8_t>((v * c.a + 127) / 255) : v;
        };
        p[0] = coded(c.r);
        p[1] = coded(c.g);
        p[2] = coded(c.b);
        if (picture.alpha) p[3] = c.a;
      }
    }
    // This only sets the mark in the file; the samples were already multiplied in the loop above,
    // and the two have to agree.
    if (picture.premultiplied) heif_image_set_premultiplied_alpha(image, 1);
    Check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder));
    Check(heif_encoder_set_lossy_quality(encoder, 90));
    Check(heif_context_encode_image(context, image, encoder, nullptr, &handle));
    heif_writer writer {};
    writer.writer_api_version = 1;
    writer.write = WriteToString;
    Check(heif_context_write(context, &writer, &out));
  } catch (...) {
    if (handle) heif_image_handle_release(handle);
    if (encoder) heif_encoder_release(encoder);
    if (image) heif_image_release(image);
    heif_context_free(context);
    throw;
  }
  heif_image_handle_release(handle);
  heif_encoder_release(encoder);
  heif_image_release(image);
  heif_context_free(context);
  return out;
}

EncodedTile EncodeTile(const Picture& picture) {
  return CodedPrimary(EncodeHeic(picture), picture.width, picture.height);
}

// Width and height are stored as given and not compared with the file, so the caller must pass the
// true coded size.
EncodedTile CodedPrimary(const std::string& file, int width, int height) {
  tkm::heif::Container container;
  std::string error;
  if (!tkm::heif::ParseContainer(file, container, error)) throw std::runtime_error(error);
  EncodedTile tile { {}, {}, width, height };
  for (const tkm::heif::BoxSpan& property : container.PropertiesOf(container.primaryId)) {
    // The span is copied unchanged and later goes into ipco as a property, so it has to cover the
    // box header too.
    if (property.type == FourCC("hvcC")) tile.hvcC = file.substr(property.offset, property.size);
  }
  // Without an hvcC the item data is not read at all, and the thrown text then ends with an empty
  // reason.
  if (tile.hvcC.empty() || !tkm::heif::ReadItemData(file, container, container.primaryId, tile.data, error))
    throw std::runtime_error("encoded tile without hvcC or data: " + error);
  return tile;
}

HeifItem TileItem(uint32_t id, const EncodedTile& tile, bool hidden) {
  HeifItem item;
  item.id = id;
  item.type = "hvc1";
  item.data = tile.data;
  // hvcC is marked essential because a reader cannot decode the item without it; ispe only states
  // the size.
  item.properties = {{tile.hvcC, true}, {IspeBox(tile.width, tile.height), false}};
  item.hidden = hidden;
  return item;
}

std::string PropertyBox(const char* type, const std::string& payload) {
  return Box(type, payload);
}

std::string IspeBox(int width, int height) {
  std::string payload;
  Put(payload, static_cast<uint64_t>(width), 4);
  Put(payload, static_cast<uint64_t>(height), 4);
  return FullBox("ispe", 0, 0, payload);
}

// Rows and columns are stored minus one, so both must be at least 1. A 2 x 2 grid of 125 x 101 is
// 00 00 01 01 00 7D 00 65.
std::string GridData(int rows, int columns, int width, int height) {
  std::string data;
  Put(data, 0, 1);  // version
  Put(data, 0, 1);  // flags: 16-bit sizes
  Put(data, static_cast<uint64_t>(rows - 1), 1);
  Put(data, static_cast<uint64_t>(columns - 1), 1);
  Put(data, static_cast<uint64_t>(width), 2);
  Put(data, static_cast<uint64_t>(height), 2);
  return data;
}

std::string OverlayData(int width, int height, const std::vector<std::pair<int, int>>& offsets) {
  std::string data;
  Put(data, 0, 1);  // version
  Put(data, 0, 1);  // flags: 16-bit fields
  for (int i = 0; i < 4; ++i) Put(data, 0xFFFF, 2);  // canvas fill: opaque white
  Put(data, static_cast<uint64_t>(width), 2);
  Put(data, static_cast<uint64_t>(height), 2);
  for (const auto& [x, y] : offsets) {
    // The cast keeps negative offsets in two's complement: -16 is written as FF F0.
    Put(data, static_cast<uint16_t>(x), 2);
    Put(data, static_cast<uint16_t>(y), 2);
  }
  return data;
}

std::string BuildHeif(const HeifFile& file) {
  // Box types and brands must be four bytes long; shorter names are padded with spaces and longer
  // ones cut.
  const auto four = [](const std::string& type) { return (type + "    ").substr(0, 4); };
  std::string ipco;
  std::string ipmaEntries;
  size_t propertyCount = 0;
  for (const HeifItem& item : file.items) propertyCount += item.properties.size();
  // A one-byte association has 7 bits for the index beside the essential bit, so 127 is its
  // highest index. Beyond that the entries of all items switch to two bytes.
  const bool wideIndices = propertyCount > 127;
  // Indices are 1-based positions in ipco, and equal boxes are not shared. Two tile items (hvcC
  // essential, ispe not) get 81 02 and 83 04, so ipco and the entries must grow in the same loop.
  int next = 1;
  for (const HeifItem& item : file.items) {
    Put(ipmaEntries, item.id, 2);
    Put(ipmaEntries, item.properties.size(), 1);
    for (const HeifProperty& property : item.properties) {
      ipco += property.box;
      if (wideIndices) Put(ipmaEntries, (property.essential ? 0x8000 : 0) | next++, 2);
      else Put(ipmaEntries, (property.essential ? 0x80 : 0) | next++, 1);
    }
  }
  std::string ipma;
  Put(ipma, file.items.size(), 4);
  // Flag 1 tells the reader that the indices are two bytes wide, so it must follow the same
  // condition as the loop. Version 0 means 16-bit item ids.
  const std::string iprp = Box("iprp", Box("ipco", ipco) + FullBox("ipma", 0, wideIndices ? 1 : 0, ipma + ipmaEntries));

  std::string iinfPayload;
  Put(iinfPayload, file.items.size(), 2);
  for (const HeifItem& item : file.items) {
    std::string infe;
    Put(infe, item.id, 2);
    Put(infe, 0, 2);
    infe += four(item.type);
    // An empty item name, which still needs its terminator.
    infe += '\0';
    iinfPayload += FullBox("infe", 2, item.hidden ? 1 : 0, infe);
  }
  const std::string iinf = FullBox("iinf", 0, 0, iinfPayload);

  std::string iref;
  if (!file.references.empty()) {
    std::string children;
    for (const HeifReference& ref : file.references) {
      // One reference is a plain box with source id, count and target ids: a grid with four tiles
      // takes 8 + 2 + 2 + 8 = 20 bytes. For derived images the order of the targets matters.
      std::string payload;
      Put(payload, ref.from, 2);
      Put(payload, ref.to.size(), 2);
      for (const uint32_t to : ref.to) Put(payload, to, 2);
      children += Box(four(ref.type).c_str(), payload);
    }
    iref = FullBox("iref", 0, 0, children);
  }

  std::string hdlrPayload(4, '\0');
  hdlrPayload += "pict";
  hdlrPayload += std::string(12, '\0');
  hdlrPayload += '\0';
  const std::string hdlr = FullBox("hdlr", 0, 0, hdlrPayload);
  std::string pitmPayload;
  Put(pitmPayload, file.primary, 2);
  const std::string pitm = FullBox("pitm", 0, 0, pitmPayload);

  std::string ftypPayload = four(file.majorBrand);
  Put(ftypPayload, 0, 4);
  for (const std::string& brand : file.brands) ftypPayload += four(brand);
  const std::string ftyp = Box("ftyp", ftypPayload);

  // iloc (version 0, 4-byte offsets and lengths) has a fixed size, so the mdat offset is known
  // before the offsets are written.
  const auto buildIloc = [&](uint64_t mdatData) {
    std::string payload;
    // Offsets and lengths take 4 bytes each, and there is no base offset field.
    Put(payload, 0x4400, 2);
    Put(payload, file.items.size(), 2);
    uint64_t offset = mdatData;
    for (const HeifItem& item : file.items) {
      Put(payload, item.id, 2);
      Put(payload, 0, 2);
      // An item without data has no extent, so its entry is 6 bytes instead of 14. That depends on
      // the items and not on `mdatData`, which keeps the box size constant between the two passes.
      Put(payload, item.data.empty() ? 0 : 1, 2);
      if (item.data.empty()) continue;
      Put(payload, offset, 4);
      Put(payload, item.data.size(), 4);
      // Extents follow one another in item order, the same order in which mdatPayload is joined
      // below. Changing one loop alone would point items at foreign bytes.
      offset += item.data.size();
    }
    return FullBox("iloc", 0, 0, payload);
  };
  const auto buildMeta = [&](uint64_t mdatData) {
    return FullBox("meta", 0, 0, hdlr + pitm + buildIloc(mdatData) + iinf + iref + iprp);
  };
  // The first pass serves only to measure meta; the second writes the real offsets. The 8 is the
  // mdat header: with the default brands ftyp is 24 bytes, so a 300-byte meta would put the first
  // item at 332.
  const size_t metaSize = buildMeta(0).size();
  const uint64_t mdatData = ftyp.size() + metaSize + 8;
  std::string mdatPayload;
  for (const HeifItem& item : file.items) mdatPayload += item.data;
  return ftyp + buildMeta(mdatData) + Box("mdat", mdatPayload);
}

std::string AssembleHeic(const std::vector<Picture>& pictures, const HeicLayout& layout) {
  return BuildHeif(LayOutHeic(pictures, layout));
}

// Tiles get ids 1 to n and the grid, if there is one, n + 1. The canvas size is taken from the
// first tile, so the tiles should be equal in size, and `pictures` must not be empty.
HeifFile LayOutHeic(const std::vector<Picture>& pictures, const HeicLayout& layout) {
  std::vector<EncodedTile> tiles;
  for (const Picture& p : pictures) tiles.push_back(EncodeTile(p));
  const bool grid = layout.columns * layout.rows > 1;
  const uint32_t tileCount = static_cast<uint32_t>(tiles.size());
  HeifFile file;
  for (uint32_t i = 0; i < tileCount; ++i) file.items.push_back(TileItem(i + 1, tiles[i], grid));
  file.primary = grid ? tileCount + 1 : 1;
  if (grid) {
    const int width = tiles[0].width * layout.columns;
    const int height = tiles[0].height * layout.rows;
    HeifItem item;
    item.id = file.primary;
    item.type = "grid";
    item.data = GridData(layout.rows, layout.columns, width, height);
    item.properties = {{IspeBox(width, height), false}};
    file.items.push_back(item);
    HeifReference dimg { "dimg", file.primary, {} };
    for (uint32_t i = 1; i <= tileCount; ++i) dimg.to.push_back(i);
    file.references.push_back(dimg);
  }
  // The last item is the grid when there is one, otherwise the single tile, so the transformations
  // land on the primary image.
  std::vector<HeifProperty>& primaryProperties = file.items.back().properties;
  // irot is added before imir, and readers apply transformations in the listed order; swapping
  // them changes the picture for quarter turns.
  if (layout.rotation != 0) primaryProperties.push_back({Box("irot", std::string(1, static_cast<char>(layout.rotation & 3))), true});
  // 0 is a valid axis, which is why the test is for a negative value.
  if (layout.mirror >= 0) primaryProperties.push_back({Box("imir", std::string(1, static_cast<char>(layout.mirror))), true});
  return file;
}

// Each derived item refers to the id just below it. With three levels the references are 2 to 1, 3
// to 2 and 4 to 3; item 4 is primary and the only one not hidden.
HeifFile DerivationChain(HeifItem tile, int width, int height, const std::string& type, int levels, bool topFirst) {
  HeifFile file;
  tile.id = 1;
  tile.hidden = true;
  file.items.push_back(tile);
  const uint32_t top = static_cast<uint32_t>(levels) + 1;
  for (uint32_t id = 2; id <= top; ++id) {
    HeifItem item {id, type, "", {{IspeBox(width, height), false}}, id != top};
    if (type == "grid") item.data = GridData(1, 1, width, height);
    file.items.push_back(item);
    file.references.push_back({"dimg", id, {id - 1}});
  }
  // Only the derived items are reversed, giving 1, 4, 3, 2. Ids and references stay as they are,
  // so the graph is the same and just the listing order differs.
  if (topFirst) std::reverse(file.items.begin() + 1, file.items.end());
  file.primary = top;
  return file;
}

HeifFile OverlayOfTwoTiles() {
  HeifFile file;
  file.items.push_back(TileItem(1, EncodeTile(Flat(64, 64, {255, 0, 0, 255})), true));
  file.items.push_back(TileItem(2, EncodeTile(Flat(64, 64, {0, 255, 0, 255})), true));
  HeifItem overlay;
  overlay.id = 3;
  overlay.type = "iovl";
  // The second tile starts at x = 64, so the two cover the 128 x 64 canvas exactly and the fill
  // colour does not show.
  overlay.data = OverlayData(128, 64, {{0, 0}, {64, 0}});
  overlay.properties = {{IspeBox(128, 64), false}};
  file.items.push_back(overlay);
  file.primary = 3;
  file.references = {{"dimg", 3, {1, 2}}};
  return file;
}

}  // namespace enginetest
