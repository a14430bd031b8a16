#include "HeifFixture.h"

#include "HeifContainer.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <stdexcept>

namespace enginetest {
namespace {

using tkm::heif::FourCC;

void Check(const heif_error& err) {
  if (err.code != heif_error_Ok) throw std::runtime_error(err.message ? err.message : "libheif error");
}

heif_error WriteToString(heif_context*, const void* data, size_t size, void* user) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
  return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
}

void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Box(const char* type, const std::string& payload) {
  std::string box;
  Put(box, 8 + payload.size(), 4);
  box += std::string(type, 4);
  return box + payload;
}

std::string FullBox(const char* type, uint32_t version, uint32_t flags, const std::string& payload) {
  std::string head;
  Put(head, (version << 24) | flags, 4);
  return Box(type, head + payload);
}

std::string Ispe(int width, int height) {
  std::string payload;
  Put(payload, static_cast<uint64_t>(width), 4);
  Put(payload, static_cast<uint64_t>(height), 4);
  return FullBox("ispe", 0, 0, payload);
}

struct EncodedTile {
  std::string hvcC;  // the whole property box
  std::string data;
  int width;
  int height;
};

EncodedTile EncodeTile(const Picture& picture) {
  const std::string file = EncodeHeic(picture);
  tkm::heif::Container container;
  std::string error;
  if (!tkm::heif::ParseContainer(file, container, error)) throw std::runtime_error(error);
  EncodedTile tile { {}, {}, picture.width, picture.height };
  for (const tkm::heif::BoxSpan& property : container.PropertiesOf(container.primaryId)) {
    if (property.type == FourCC("hvcC")) tile.hvcC = file.substr(property.offset, property.size);
  }
  if (tile.hvcC.empty() || !tkm::heif::ReadItemData(file, container, container.primaryId, tile.data, error))
    throw std::runtime_error("encoded tile without hvcC or data: " + error);
  return tile;
}

}  // namespace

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
        const int q = (y >= picture.height / 2 ? 2 : 0) + (x >= picture.width / 2 ? 1 : 0);
        uint8_t* p = plane + y * stride + x * step;
        p[0] = picture.quadrant[q].r;
        p[1] = picture.quadrant[q].g;
        p[2] = picture.quadrant[q].b;
        if (picture.alpha) p[3] = picture.quadrant[q].a;
      }
    }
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

std::string AssembleHeic(const std::vector<Picture>& pictures, const HeicLayout& layout) {
  std::vector<EncodedTile> tiles;
  for (const Picture& p : pictures) tiles.push_back(EncodeTile(p));
  const bool grid = layout.columns * layout.rows > 1;
  const int tileCount = static_cast<int>(tiles.size());
  const uint32_t primary = grid ? static_cast<uint32_t>(tileCount + 1) : 1;
  const int fullWidth = tiles[0].width * layout.columns;
  const int fullHeight = tiles[0].height * layout.rows;

  std::string gridData;
  if (grid) {
    Put(gridData, 0, 1);  // version
    Put(gridData, 0, 1);  // flags: 16-bit sizes
    Put(gridData, static_cast<uint64_t>(layout.rows - 1), 1);
    Put(gridData, static_cast<uint64_t>(layout.columns - 1), 1);
    Put(gridData, static_cast<uint64_t>(fullWidth), 2);
    Put(gridData, static_cast<uint64_t>(fullHeight), 2);
  }

  // Properties: one hvcC and ispe per tile, then the primary's ispe, irot and imir.
  std::string ipco;
  std::vector<std::vector<std::pair<int, bool>>> associations(static_cast<size_t>(primary));
  int next = 1;
  for (int i = 0; i < tileCount; ++i) {
    ipco += tiles[static_cast<size_t>(i)].hvcC;
    ipco += Ispe(tiles[static_cast<size_t>(i)].width, tiles[static_cast<size_t>(i)].height);
    associations[static_cast<size_t>(i)] = {{next, true}, {next + 1, false}};
    next += 2;
  }
  auto& primaryProps = associations[primary - 1];
  if (grid) {
    ipco += Ispe(fullWidth, fullHeight);
    primaryProps.push_back({next++, false});
  }
  if (layout.rotation != 0) {
    ipco += Box("irot", std::string(1, static_cast<char>(layout.rotation & 3)));
    primaryProps.push_back({next++, true});
  }
  if (layout.mirror >= 0) {
    ipco += Box("imir", std::string(1, static_cast<char>(layout.mirror)));
    primaryProps.push_back({next++, true});
  }
  std::string ipma;
  Put(ipma, primary, 4);
  for (uint32_t id = 1; id <= primary; ++id) {
    Put(ipma, id, 2);
    Put(ipma, associations[id - 1].size(), 1);
    for (const auto& [index, essential] : associations[id - 1]) Put(ipma, (essential ? 0x80 : 0) | index, 1);
  }
  const std::string iprp = Box("iprp", Box("ipco", ipco) + FullBox("ipma", 0, 0, ipma));

  std::string iinfPayload;
  Put(iinfPayload, primary, 2);
  for (uint32_t id = 1; id <= primary; ++id) {
    std::string infe;
    Put(infe, id, 2);
    Put(infe, 0, 2);
    infe += (grid && id == primary) ? "grid" : "hvc1";
    infe += '\0';
    iinfPayload += FullBox("infe", 2, (grid && id != primary) ? 1 : 0, infe);
  }
  const std::string iinf = FullBox("iinf", 0, 0, iinfPayload);

  std::string iref;
  if (grid) {
    std::string dimg;
    Put(dimg, primary, 2);
    Put(dimg, static_cast<uint64_t>(tileCount), 2);
    for (int i = 1; i <= tileCount; ++i) Put(dimg, static_cast<uint64_t>(i), 2);
    iref = FullBox("iref", 0, 0, Box("dimg", dimg));
  }

  std::string hdlrPayload(4, '\0');
  hdlrPayload += "pict";
  hdlrPayload += std::string(12, '\0');
  hdlrPayload += '\0';
  const std::string hdlr = FullBox("hdlr", 0, 0, hdlrPayload);
  std::string pitmPayload;
  Put(pitmPayload, primary, 2);
  const std::string pitm = FullBox("pitm", 0, 0, pitmPayload);

  std::string ftypPayload = "heic";
  Put(ftypPayload, 0, 4);
  ftypPayload += "mif1heic";
  const std::string ftyp = Box("ftyp", ftypPayload);

  // iloc (version 0, 4-byte offsets and lengths) has a fixed size, so the mdat offset is known
  // before the offsets are written.
  const auto buildIloc = [&](uint64_t mdatData) {
    std::string payload;
    Put(payload, 0x4400, 2);
    Put(payload, primary, 2);
    uint64_t offset = mdatData;
    for (uint32_t id = 1; id <= primary; ++id) {
      const std::string& data = (grid && id == primary) ? gridData : tiles[id - 1].data;
      Put(payload, id, 2);
      Put(payload, 0, 2);
      Put(payload, 1, 2);
      Put(payload, offset, 4);
      Put(payload, data.size(), 4);
      offset += data.size();
    }
    return FullBox("iloc", 0, 0, payload);
  };
  const auto buildMeta = [&](uint64_t mdatData) {
    return FullBox("meta", 0, 0, hdlr + pitm + buildIloc(mdatData) + iinf + iref + iprp);
  };
  const size_t metaSize = buildMeta(0).size();
  const uint64_t mdatData = ftyp.size() + metaSize + 8;
  std::string mdatPayload;
  for (const EncodedTile& tile : tiles) mdatPayload += tile.data;
  mdatPayload += gridData;
  return ftyp + buildMeta(mdatData) + Box("mdat", mdatPayload);
}

}  // namespace enginetest
