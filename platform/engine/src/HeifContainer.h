#pragma once
// A small reader of the HEIF box structure (ftyp, meta with hdlr, pitm, iinf/infe, iref, iloc,
// idat, iprp/ipco/ipma). It answers what libheif 1.15 cannot (the Exif and XMP of the primary
// image, whatever their references look like) and repairs in memory what libheif 1.15 rejects,
// without moving any byte that an item location points at. Every size and count is checked
// against the bytes that hold it; a malformed structure is an error, never a read past the end.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tkm::heif {

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}
std::string FourCCText(uint32_t code);

struct BoxSpan {
  uint32_t type { 0 };
  size_t offset { 0 };      // first byte of the box header
  size_t headerSize { 0 };  // 8, or 16 with a 64-bit size
  size_t size { 0 };        // whole box
  size_t End() const { return offset + size; }
  size_t PayloadOffset() const { return offset + headerSize; }
};

struct Item {
  uint32_t id { 0 };
  uint32_t type { 0 };
  std::string contentType;  // 'mime' items
  bool hidden { false };
};

struct Extent {
  uint64_t offset { 0 };
  uint64_t length { 0 };  // 0: to the end of the data
};

struct ItemLocation {
  uint32_t id { 0 };
  int constructionMethod { 0 };  // 0 file offsets, 1 inside idat, 2 inside another item
  uint64_t baseOffset { 0 };
  std::vector<Extent> extents;
};

struct Reference {
  uint32_t type { 0 };
  uint32_t from { 0 };
  std::vector<uint32_t> to;
  BoxSpan box;  // the reference's own box inside iref
};

struct PropertyAssociation {
  uint32_t item { 0 };
  std::vector<uint16_t> indices;  // 1-based into `properties`
};

struct Container {
  uint32_t majorBrand { 0 };
  std::vector<uint32_t> brands;
  BoxSpan meta;
  BoxSpan hdlr;
  BoxSpan iref;
  int irefVersion { 0 };
  BoxSpan idat;  // size 0 when there is none
  uint32_t primaryId { 0 };
  std::vector<Item> items;
  std::vector<ItemLocation> locations;
  std::vector<Reference> references;
  std::vector<BoxSpan> properties;  // children of ipco, in order
  std::vector<PropertyAssociation> associations;

  const Item* FindItem(uint32_t id) const;
  const ItemLocation* FindLocation(uint32_t id) const;
  // Targets of the first reference of that type from the item (as libheif reads them).
  std::vector<uint32_t> ReferencesFrom(uint32_t from, uint32_t type) const;
  // The properties associated with an item, in association order.
  std::vector<BoxSpan> PropertiesOf(uint32_t item) const;
};

bool IsImageItemType(uint32_t type);

// Parses the file's structure. False with a text when it is malformed.
bool ParseContainer(std::string_view file, Container& out, std::string& error);

// The bytes of an item (its extents joined), bounds-checked; at most maxSize bytes.
bool ReadItemData(std::string_view file, const Container& container, uint32_t id, std::string& out,
                  std::string& error, uint64_t maxSize = 64u << 20);

// Bounds on derived images, which libheif 1.15 decodes by recursion and re-decodes for every
// reference (a long chain exhausts its stack; a small file can ask for hours of decoding).
struct GraphLimits {
  int maxDepth { 8 };                 // derived levels above the coded images
  uint64_t maxPixels { UINT64_MAX };  // pixels one derived image decodes, its inputs included
};

// Checks what libheif 1.15 takes on trust when it decodes a derived image (a wrong answer stops
// the process on an assertion or reads past a buffer): each grid, overlay and 'iden' item
// derives, through its 'dimg' reference, from items that exist and are images (derived ones, or
// coded ones whose type `decodable` accepts); a grid has rows x columns tiles, an overlay one
// offset per image and none left of or above its canvas, an 'iden' one image; no item
// derives from itself; and the limits hold. False with a text otherwise.
bool CheckItemGraph(std::string_view file, const Container& container,
                    const std::function<bool(uint32_t type)>& decodable, const GraphLimits& limits,
                    std::string& error);

enum class RepairOutcome { Unchanged, Repaired, Failed };

// Repairs what libheif 1.15 rejects. Known repair: a 'cdsc' reference naming more than one item
// (libheif 1.15 demands exactly one) keeps only the primary image (or its first image target);
// the bytes this frees are added to the end of the hdlr box, which libheif skips, so the boxes
// between hdlr and iref move by that many bytes and nothing else moves. Failed (with a text)
// when the file needs the repair but its layout does not allow it.
RepairOutcome RepairForLibheif(std::string_view file, const Container& container, std::string& repaired,
                               std::string& error);

struct PrimaryMetadata {
  std::string exif;  // from the TIFF header on
  std::string xmp;
};

// The Exif and XMP items describing the primary image ('cdsc' to it, however many other items
// the reference also names). Items that cannot be read are skipped.
PrimaryMetadata ReadPrimaryMetadata(std::string_view file, const Container& container);

}  // namespace tkm::heif
