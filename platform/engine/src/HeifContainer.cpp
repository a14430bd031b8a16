/*
 * Turns the box structure of a HEIF file into a Container of items, references, properties and
 * byte positions, then answers questions from it. ParseContainer must run first: it walks the
 * top-level boxes, hands 'meta' to one parser per child box and checks that item extents lie
 * inside the file. The Container keeps offsets rather than bytes, so every later call needs the
 * same file passed again. CheckItemGraph judges whether the derived images (grids, overlays,
 * identities) can be decoded within given limits, RepairForLibheif rewrites metadata references
 * without changing the file's length, and ReadPrimaryMetadata extracts Exif and XMP. Failures are
 * reported as false or an outcome together with an error text.
 */
#include "HeifContainer.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace tkm::heif {
namespace {

// Box and item types are compared as 32-bit numbers; being constexpr, these can also serve as the
// case labels in ParseMeta.
constexpr uint32_t kFtyp = FourCC("ftyp");
constexpr uint32_t kMeta = FourCC("meta");
constexpr uint32_t kHdlr = FourCC("hdlr");
constexpr uint32_t kPitm = FourCC("pitm");
constexpr uint32_t kIinf = FourCC("iinf");
constexpr uint32_t kInfe = FourCC("infe");
constexpr uint32_t kIref = FourCC("iref");
constexpr uint32_t kIloc = FourCC("iloc");
constexpr uint32_t kIprp = FourCC("iprp");
constexpr uint32_t kIpco = FourCC("ipco");
constexpr uint32_t kIpma = FourCC("ipma");
constexpr uint32_t kIdat = FourCC("idat");
constexpr uint32_t kUuid = FourCC("uuid");
constexpr uint32_t kMime = FourCC("mime");
constexpr uint32_t kExif = FourCC("Exif");
constexpr uint32_t kCdsc = FourCC("cdsc");
constexpr uint32_t kDimg = FourCC("dimg");
constexpr uint32_t kGrid = FourCC("grid");
constexpr uint32_t kIovl = FourCC("iovl");
constexpr uint32_t kIden = FourCC("iden");

// Reads big-endian fields inside [pos, end); any read past end makes the cursor fail and
// every later read return 0.
class Cursor {
 public:
  // The end is clamped to the data, so a cursor cannot read past the buffer even if the caller's
  // end is too large.
  Cursor(std::string_view data, size_t pos, size_t end) : m_data(data), m_pos(pos), m_end(std::min(end, data.size())) {}

  bool Ok() const { return m_ok; }
  size_t Pos() const { return m_pos; }
  // Gives 0 once a read has failed, which also ends loops that run while bytes remain, such as the
  // brand list in ParseContainer.
  size_t Remaining() const { return m_ok && m_pos <= m_end ? m_end - m_pos : 0; }

  // The length is compared with what remains instead of being added to the position, so no sum can
  // overflow. Bytes 01 02 give 258. Reading zero bytes succeeds with 0 and moves nothing, which is
  // how ParseIloc handles fields of size 0.
  uint64_t Read(size_t bytes) {
    if (!m_ok || bytes > Remaining()) {
      m_ok = false;
      return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value = (value << 8) | static_cast<uint8_t>(m_data[m_pos + i]);
    m_pos += bytes;
    return value;
  }
  uint32_t U8() { return static_cast<uint32_t>(Read(1)); }
  uint32_t U16() { return static_cast<uint32_t>(Read(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Read(4)); }
  uint64_t U64() { return Read(8); }
  // A NUL-terminated text; a missing terminator takes the rest.
  std::string Text() {
    if (!m_ok) return {};
    const size_t start = m_pos;
    while (m_pos < m_end && m_data[m_pos] != '\0') ++m_pos;
    std::string text(m_data.substr(start, m_pos - start));
    // Steps over the terminator when there was one, so the next field starts right behind it. At
    // the end of the box the text is simply empty and the cursor stays valid.
    if (m_pos < m_end) ++m_pos;
    return text;
  }
  // Version and flags of a full box.
  void FullBox(uint32_t& version, uint32_t& flags) {
    // One word holds both: 0x02000001 is version 2 with flags 1. After a failed read both are 0,
    // so callers must check the cursor before relying on version 0.
    const uint32_t word = U32();
    version = word >> 24;
    flags = word & 0xFFFFFF;
  }

 private:
  std::string_view m_data;
  size_t m_pos;
  size_t m_end;
  bool m_ok { true };
};

// Has no bounds check: the caller must know that four bytes exist at this position. The cast
// through uint8_t keeps a byte such as 0xFF from being sign-extended over the higher bits where
// char is signed.
uint32_t Be32(std::string_view d, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3]));
}

// On success the box lies wholly inside [pos, end) and its size is at least its header size, so
// never 0. Two things rest on this: loops that step from box to box always advance, and a BoxSpan
// with size 0 can stand for "not found" in the Container.
bool ReadBoxHeader(std::string_view d, size_t pos, size_t end, BoxSpan& box, std::string& error) {
  if (pos > end || end - pos < 8) {
    error = "box header truncated at " + std::to_string(pos);
    return false;
  }
  box = BoxSpan {};
  box.offset = pos;
  box.type = Be32(d, pos + 4);
  const uint32_t size32 = Be32(d, pos);
  uint64_t size = size32;
  box.headerSize = 8;
  // A 32-bit size of 1 means that the real size follows the type as 64 bits; a size of 0 means
  // that the box runs to the end of its container.
  if (size32 == 1) {
    if (end - pos < 16) {
      error = "box header truncated at " + std::to_string(pos);
      return false;
    }
    size = (static_cast<uint64_t>(Be32(d, pos + 8)) << 32) | Be32(d, pos + 12);
    box.headerSize = 16;
  } else if (size32 == 0) {
    size = end - pos;
  }
  // A 'uuid' box carries a 16-byte extended type after its size fields, so its payload starts that
  // much later.
  if (box.type == kUuid) box.headerSize += 16;
  // Compared while still 64 bits wide and against the space left, so an enormous declared size is
  // refused before it is narrowed to size_t.
  if (size < box.headerSize || size > end - pos) {
    error = "box '" + FourCCText(box.type) + "' at " + std::to_string(pos) + " overruns its container";
    return false;
  }
  box.size = static_cast<size_t>(size);
  return true;
}

// The child boxes of [begin, end).
bool ReadChildren(std::string_view d, size_t begin, size_t end, std::vector<BoxSpan>& children, std::string& error) {
  // Children must fill the range exactly: one to seven bytes left over at the end fail as a
  // truncated header. Boxes are appended, so a caller may collect several ranges in one vector.
  for (size_t pos = begin; pos < end;) {
    BoxSpan box;
    if (!ReadBoxHeader(d, pos, end, box, error)) return false;
    children.push_back(box);
    pos = box.End();
  }
  return true;
}

// Because a failed cursor stays failed, one call after a whole series of reads is enough to detect
// that any of them ran out of data.
bool Truncated(const Cursor& c, const char* what, std::string& error) {
  if (c.Ok()) return false;
  error = std::string("'") + what + "' box truncated";
  return true;
}

bool ParseInfe(std::string_view d, const BoxSpan& box, Item& item, std::string& error) {
  Cursor c(d, box.PayloadOffset(), box.End());
  uint32_t version = 0;
  uint32_t flags = 0;
  c.FullBox(version, flags);
  // Bit 0 of the flags marks an item that is not meant to be shown by itself.
  item.hidden = (flags & 1) != 0;
  if (version < 2) {
    item.id = c.U16();
    c.U16();  // protection index
    c.Text();  // name
    item.contentType = c.Text();
    // These versions have no item type field, only a content type. Setting the type to 'mime' lets
    // later code treat them like newer entries that carry a content type.
    item.type = kMime;
  } else {
    // Version 2 stores 16-bit ids, later versions 32-bit ones. Reading the wrong width would shift
    // every field behind it.
    item.id = version == 2 ? c.U16() : c.U32();
    c.U16();
    item.type = c.U32();
    c.Text();
    if (item.type == kMime) item.contentType = c.Text();
  }
  return !Truncated(c, "infe", error);
}

bool ParseIinf(std::string_view d, const BoxSpan& box, Container& out, std::string& error) {
  Cursor c(d, box.PayloadOffset(), box.End());
  uint32_t version = 0;
  uint32_t flags = 0;
  c.FullBox(version, flags);
  const uint32_t count = version == 0 ? c.U16() : c.U32();
  if (Truncated(c, "iinf", error)) return false;
  std::vector<BoxSpan> children;
  if (!ReadChildren(d, c.Pos(), box.End(), children, error)) return false;
  for (const BoxSpan& child : children) {
    // The declared count is an upper limit: further entries are ignored, and having fewer than
    // declared is no error. Children of another type are skipped and do not count.
    if (child.type != kInfe || out.items.size() >= count) continue;
    Item item;
    if (!ParseInfe(d, child, item, error)) return false;
    out.items.push_back(item);
  }
  return true;
}

bool ParseIloc(std::string_view d, const BoxSpan& box, Container& out, std::string& error) {
  Cursor c(d, box.PayloadOffset(), box.End());
  uint32_t version = 0;
  uint32_t flags = 0;
  c.FullBox(version, flags);
  if (version > 2) {
    error = "'iloc' version " + std::to_string(version) + " is unknown";
    return false;
  }
  const uint32_t sizes = c.U16();
  // Four field widths in bytes are packed into one 16-bit word, four bits each: 0x4480 means
  // 4-byte offsets, 4-byte lengths, 8-byte base offsets and no index. In version 0 the lowest four
  // bits are not an index size, so they are ignored.
  const uint32_t offsetSize = sizes >> 12;
  const uint32_t lengthSize = (sizes >> 8) & 15;
  const uint32_t baseOffsetSize = (sizes >> 4) & 15;
  const uint32_t indexSize = version >= 1 ? sizes & 15 : 0;
  // Only 0, 4 and 8 are valid widths. Any other value would make the reads below fall out of step
  // with the table.
  for (const uint32_t s : {offsetSize, lengthSize, baseOffsetSize, indexSize}) {
    if (s != 0 && s != 4 && s != 8) {
      error = "'iloc' field size " + std::to_string(s) + " is invalid";
      return false;
    }
  }
  const uint32_t count = version < 2 ? c.U16() : c.U32();
  // The count comes from the file and may be as large as 32 bits allow. Testing the cursor each
  // round ends the loop at the first read past the box instead of running through billions of
  // empty entries.
  for (uint32_t i = 0; i < count && c.Ok(); ++i) {
    ItemLocation location;
    location.id = version < 2 ? c.U16() : c.U32();
    // Only the low four bits hold the method: 0 places extents in the file, 1 in the 'idat' box, 2
    // in another item. In version 0 the field does not exist.
    if (version >= 1) location.constructionMethod = static_cast<int>(c.U16() & 15);
    c.U16();  // data reference index
    location.baseOffset = c.Read(baseOffsetSize);
    const uint32_t extents = c.U16();
    for (uint32_t e = 0; e < extents && c.Ok(); ++e) {
      // The extent index is read only to move past it; it is not stored.
      c.Read(indexSize);
      Extent extent;
      extent.offset = c.Read(offsetSize);
      extent.length = c.Read(lengthSize);
      location.extents.push_back(extent);
    }
    out.locations.push_back(std::move(location));
  }
  return !Truncated(c, "iloc", error);
}

bool ParseIref(std::string_view d, const BoxSpan& box, Container& out, std::string& error) {
  Cursor head(d, box.PayloadOffset(), box.End());
  uint32_t version = 0;
  uint32_t flags = 0;
  head.FullBox(version, flags);
  if (Truncated(head, "iref", error)) return false;
  // Kept because RepairForLibheif has to write ids in the same width as they were read here: 2
  // bytes in version 0, 4 bytes otherwise.
  out.irefVersion = static_cast<int>(version);
  const size_t idSize = version == 0 ? 2 : 4;
  std::vector<BoxSpan> children;
  if (!ReadChildren(d, head.Pos(), box.End(), children, error)) return false;
  for (const BoxSpan& child : children) {
    Cursor c(d, child.PayloadOffset(), child.End());
    Reference ref;
    ref.type = child.type;
    // The position of the reference box is kept so that RepairForLibheif can copy or rewrite
    // exactly these bytes.
    ref.box = child;
    ref.from = static_cast<uint32_t>(c.Read(idSize));
    const uint32_t count = c.U16();
    for (uint32_t i = 0; i < count && c.Ok(); ++i) ref.to.push_back(static_cast<uint32_t>(c.Read(idSize)));
    if (Truncated(c, "iref", error)) return false;
    out.references.push_back(std::move(ref));
  }
  return true;
}

bool ParseIprp(std::string_view d, const BoxSpan& box, Container& out, std::string& error) {
  std::vector<BoxSpan> children;
  if (!ReadChildren(d, box.PayloadOffset(), box.End(), children, error)) return false;
  for (const BoxSpan& child : children) {
    if (child.type == kIpco) {
      // Properties are stored in file order, because associations refer to them by their position
      // in this list.
      if (!ReadChildren(d, child.PayloadOffset(), child.End(), out.properties, error)) return false;
      continue;
    }
    if (child.type != kIpma) continue;
    Cursor c(d, child.PayloadOffset(), child.End());
    uint32_t version = 0;
    uint32_t flags = 0;
    c.FullBox(version, flags);
    const uint32_t count = c.U32();
    for (uint32_t i = 0; i < count && c.Ok(); ++i) {
      PropertyAssociation association;
      association.item = version < 1 ? c.U16() : c.U32();
      const uint32_t n = c.U8();
      for (uint32_t k = 0; k < n && c.Ok(); ++k) {
        const uint32_t value = (flags & 1) ? c.U16() : c.U8();
        // The top bit only says whether the property is essential; the rest is the index. With
        // one-byte entries 0x83 gives 3, with two-byte entries 0x8003 also gives 3.
        association.indices.push_back(static_cast<uint16_t>((flags & 1) ? value & 0x7FFF : value & 0x7F));
      }
      out.associations.push_back(std::move(association));
    }
    if (Truncated(c, "ipma", error)) return false;
  }
  return true;
}

// Needs out.meta to be set already. Children may come in any order, since no parser here relies on
// what another one has stored; checks that combine several boxes wait until ParseContainer has
// everything.
bool ParseMeta(std::string_view d, Container& out, std::string& error) {
  Cursor c(d, out.meta.PayloadOffset(), out.meta.End());
  uint32_t version = 0;
  uint32_t flags = 0;
  c.FullBox(version, flags);
  if (Truncated(c, "meta", error)) return false;
  std::vector<BoxSpan> children;
  if (!ReadChildren(d, c.Pos(), out.meta.End(), children, error)) return false;
  bool havePitm = false;
  bool haveIinf = false;
  bool haveIloc = false;
  for (const BoxSpan& child : children) {
    switch (child.type) {
      case kHdlr:
        // The first 'hdlr' wins, and likewise the first 'iinf', 'iloc', 'iref' and 'idat';
        // repeated ones are ignored rather than merged.
        if (out.hdlr.size == 0) out.hdlr = child;
        break;
      case kPitm: {
        Cursor p(d, child.PayloadOffset(), child.End());
        uint32_t v = 0;
        uint32_t f = 0;
        p.FullBox(v, f);
        out.primaryId = v == 0 ? p.U16() : p.U32();
        if (Truncated(p, "pitm", error)) return false;
        havePitm = true;
        break;
      }
      case kIinf:
        if (haveIinf) break;
        if (!ParseIinf(d, child, out, error)) return false;
        haveIinf = true;
        break;
      case kIloc:
        if (haveIloc) break;
        if (!ParseIloc(d, child, out, error)) return false;
        haveIloc = true;
        break;
      case kIref:
        if (out.iref.size != 0) break;
        out.iref = child;
        if (!ParseIref(d, child, out, error)) return false;
        break;
      case kIprp:
        if (!ParseIprp(d, child, out, error)) return false;
        break;
      case kIdat:
        if (out.idat.size == 0) out.idat = child;
        break;
      default:
        break;
    }
  }
  // These four are required. References, properties and 'idat' are optional here: without them the
  // lists stay empty, and ExtentRange refuses items that need the missing 'idat'.
  if (out.hdlr.size == 0 || !havePitm || !haveIinf || !haveIloc) {
    error = "'meta' box lacks hdlr, pitm, iinf or iloc";
    return false;
  }
  return true;
}

// Where an item's bytes lie: [begin, end) within the file, checked.
bool ExtentRange(std::string_view file, const Container& container, const ItemLocation& location,
                 const Extent& extent, size_t& begin, size_t& end, std::string& error) {
  // Offsets count from the start of an area: the whole file, or the payload of 'idat' for method
  // 1. With an 'idat' payload at 200 to 260, base offset 10, extent offset 20 and length 0, the
  // relative start is 30 and the result is [230, 260).
  uint64_t areaBegin = 0;
  uint64_t areaEnd = file.size();
  if (location.constructionMethod == 1) {
    if (container.idat.size == 0) {
      error = "item " + std::to_string(location.id) + " lies in a missing 'idat'";
      return false;
    }
    areaBegin = container.idat.PayloadOffset();
    areaEnd = container.idat.End();
  } else if (location.constructionMethod != 0) {
    error = "item " + std::to_string(location.id) + " uses an unsupported construction method";
    return false;
  }
  const uint64_t area = areaEnd - areaBegin;
  const uint64_t relative = location.baseOffset + extent.offset;
  // The first test catches a 64-bit sum that wrapped around, since it is then smaller than either
  // part. Without it, a huge offset could appear to lie within the area.
  if (relative < location.baseOffset || relative > area) {
    error = "item " + std::to_string(location.id) + " starts beyond the end of the file";
    return false;
  }
  // A length of 0 means everything up to the end of the area.
  const uint64_t length = extent.length == 0 ? area - relative : extent.length;
  // Subtracting is sound because relative was shown to be at most area; adding the length to the
  // start instead could overflow.
  if (length > area - relative) {
    error = "item " + std::to_string(location.id) + " runs beyond the end of the file";
    return false;
  }
  begin = static_cast<size_t>(areaBegin + relative);
  end = static_cast<size_t>(begin + length);
  return true;
}

}  // namespace

// Used in error texts, so bytes outside printable ASCII become '?': 0x68766331 gives "hvc1", while
// a zero byte gives a question mark.
std::string FourCCText(uint32_t code) {
  std::string text(4, '?');
  for (int i = 0; i < 4; ++i) {
    const char ch = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    text[static_cast<size_t>(i)] = (ch >= 0x20 && ch < 0x7F) ? ch : '?';
  }
  return text;
}

// Used when RepairForLibheif picks which image a metadata reference should keep. It does not say
// that the type can be decoded; CheckItemGraph asks its caller about that.
bool IsImageItemType(uint32_t type) {
  return type == FourCC("hvc1") || type == FourCC("grid") || type == FourCC("iden") || type == FourCC("iovl") ||
         type == FourCC("av01") || type == FourCC("jpeg") || type == FourCC("unci");
}

// The pointer leads into the items vector, so it lasts only as long as that vector is left
// unchanged. With duplicate ids the first entry wins; an unknown id gives null.
const Item* Container::FindItem(uint32_t id) const {
  for (const Item& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

const ItemLocation* Container::FindLocation(uint32_t id) const {
  for (const ItemLocation& location : locations) {
    if (location.id == id) return &location;
  }
  return nullptr;
}

// Only the first matching reference counts; targets of a second one with the same source and type
// are not added.
std::vector<uint32_t> Container::ReferencesFrom(uint32_t from, uint32_t type) const {
  for (const Reference& ref : references) {
    if (ref.from == from && ref.type == type) return ref.to;
  }
  return {};
}

std::vector<BoxSpan> Container::PropertiesOf(uint32_t item) const {
  std::vector<BoxSpan> result;
  for (const PropertyAssociation& association : associations) {
    if (association.item != item) continue;
    for (const uint16_t index : association.indices) {
      // Indices start at 1, so index 1 is properties[0]. Index 0 and indices beyond the list are
      // skipped without an error.
      if (index >= 1 && index <= properties.size()) result.push_back(properties[index - 1]);
    }
  }
  return result;
}

// The output is reset first and filled as parsing goes on, so after a failure it may hold a
// partial result and must not be used.
bool ParseContainer(std::string_view file, Container& out, std::string& error) {
  out = Container {};
  bool haveFtyp = false;
  for (size_t pos = 0; pos < file.size();) {
    // Fewer than eight bytes cannot hold a box header. They are tolerated only once both 'ftyp'
    // and 'meta' have been found; before that, ReadBoxHeader reports them as an error.
    if (file.size() - pos < 8 && haveFtyp && out.meta.size != 0) break;  // trailing padding
    BoxSpan box;
    if (!ReadBoxHeader(file, pos, file.size(), box, error)) return false;
    if (pos == 0 && box.type != kFtyp) {
      error = "the file does not start with an 'ftyp' box";
      return false;
    }
    if (box.type == kFtyp && !haveFtyp) {
      Cursor c(file, box.PayloadOffset(), box.End());
      out.majorBrand = c.U32();
      c.U32();  // minor version
      while (c.Remaining() >= 4) out.brands.push_back(c.U32());
      // The major brand and the minor version are required. One to three stray bytes behind the
      // last full brand do not count as truncation, because the loop stops before reading them.
      if (Truncated(c, "ftyp", error)) return false;
      haveFtyp = true;
    } else if (box.type == kMeta && out.meta.size == 0) {
      out.meta = box;
    }
    pos = box.End();
  }
  if (out.meta.size == 0) {
    error = "the file has no 'meta' box";
    return false;
  }
  // Runs after the top-level walk, so boxes behind 'meta' have been checked for size as well.
  if (!ParseMeta(file, out, error)) return false;
  if (!out.FindItem(out.primaryId)) {
    error = "the primary item " + std::to_string(out.primaryId) + " is not described";
    return false;
  }
  // Every extent must lie inside the file: a truncated file fails here, in probe and load alike.
  for (const ItemLocation& location : out.locations) {
    // These extents count within another item's data, not within the file, so there is no range to
    // check. Such an item does not prevent parsing; ReadItemData fails if it is asked for its
    // bytes.
    if (location.constructionMethod == 2) continue;
    for (const Extent& extent : location.extents) {
      size_t begin = 0;
      size_t end = 0;
      if (!ExtentRange(file, out, location, extent, begin, end, error)) return false;
    }
  }
  return true;
}

bool ReadItemData(std::string_view file, const Container& container, uint32_t id, std::string& out,
                  std::string& error, uint64_t maxSize) {
  // Extents are joined in the order in which they are listed. On failure the output may still hold
  // the extents read before the one that failed.
  out.clear();
  const ItemLocation* location = container.FindLocation(id);
  if (!location) {
    error = "item " + std::to_string(id) + " has no location";
    return false;
  }
  for (const Extent& extent : location->extents) {
    size_t begin = 0;
    size_t end = 0;
    if (!ExtentRange(file, container, *location, extent, begin, end, error)) return false;
    // The subtraction cannot wrap, because each earlier extent was admitted only if the total
    // stayed within maxSize. The test comes before the append, so an oversized extent is never
    // copied.
    if (end - begin > maxSize - out.size()) {
      error = "item " + std::to_string(id) + " is too large";
      return false;
    }
    out.append(file.substr(begin, end - begin));
  }
  return true;
}

namespace {

// Derived items hold no coded picture themselves; they are built from the items that their 'dimg'
// reference names.
bool IsDerived(uint32_t type) { return type == kGrid || type == kIovl || type == kIden; }

std::string ItemText(const Item& item) {
  return "item " + std::to_string(item.id) + " ('" + FourCCText(item.type) + "')";
}

// Items and their 'dimg' targets by id, as libheif finds them (the first of each).
struct ItemGraph {
  // Stores pointers into the container, which must therefore outlive the graph and stay unchanged.
  // emplace keeps the first entry for an id, so a duplicate leaves the map smaller than the item
  // list, which is how CheckItemGraph notices it.
  explicit ItemGraph(const Container& container) {
    for (const Item& item : container.items) items.emplace(item.id, &item);
    for (const Reference& ref : container.references) {
      if (ref.type == kDimg) derivedFrom.emplace(ref.from, &ref.to);
    }
  }
  const Item* Find(uint32_t id) const {
    const auto it = items.find(id);
    return it == items.end() ? nullptr : it->second;
  }
  const std::vector<uint32_t>& Targets(uint32_t id) const {
    // A shared empty list lets this return a reference in every case, and GraphWalk can keep its
    // address while it walks.
    static const std::vector<uint32_t> kNone;
    const auto it = derivedFrom.find(id);
    return it == derivedFrom.end() ? kNone : *it->second;
  }

  std::unordered_map<uint32_t, const Item*> items;
  std::unordered_map<uint32_t, const std::vector<uint32_t>*> derivedFrom;
};

// What a grid or overlay descriptor declares: the canvas and, for an overlay, where each image
// goes (signed offsets).
struct Descriptor {
  uint64_t width { 0 };
  uint64_t height { 0 };
  std::vector<std::pair<int64_t, int64_t>> offsets;
};

uint64_t Field(std::string_view data, size_t at, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value = (value << 8) | static_cast<uint8_t>(data[at + i]);
  return value;
}

// The width decides where the sign bit is: two bytes FF FF give -1, four bytes FF FF FF FE give
// -2. Only widths of 2 and 4 are meant to be passed.
int64_t SignedField(std::string_view data, size_t at, size_t bytes) {
  const uint64_t value = Field(data, at, bytes);
  return bytes == 2 ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
}

// The descriptor of a grid or overlay, checked against the number of images it derives from.
bool ReadDescriptor(std::string_view file, const Container& container, const Item& item, size_t images,
                    Descriptor& out, std::string& error) {
  std::string data;
  if (!ReadItemData(file, container, item.id, data, error)) return false;
  if (data.size() < 2) {
    error = ItemText(item) + " has no descriptor";
    return false;
  }
  // Bit 0 of the flags byte selects 32-bit fields instead of 16-bit ones, for the canvas size as
  // well as for overlay offsets.
  const size_t field = (static_cast<uint8_t>(data[1]) & 1) ? 4 : 2;
  if (item.type == kGrid) {
    // Version, flags, rows and columns take four bytes, followed by width and height: at least 8
    // bytes with short fields, 12 with long ones.
    if (data.size() < 4 + 2 * field) {
      error = ItemText(item) + " has a short descriptor";
      return false;
    }
    // Rows and columns are stored less one, so bytes 1 and 2 mean 2 rows of 3 tiles, and the
    // reference must name exactly 6 images.
    const size_t tiles = (static_cast<uint8_t>(data[2]) + 1u) * (static_cast<uint8_t>(data[3]) + 1u);
    if (tiles != images) {
      error = ItemText(item) + " lays out " + std::to_string(tiles) + " tiles but names " + std::to_string(images);
      return false;
    }
    out.width = Field(data, 4, field);
    out.height = Field(data, 4 + field, field);
    return true;
  }
  // Overlay: version, flags, fill colour (four 16-bit values), canvas size, then one offset pair
  // per image.
  const size_t head = 2 + 8 + 2 * field;
  // The size test must come first, as the subtractions after it would wrap on short data. With
  // 16-bit fields the head is 14 bytes and each offset pair 4, so two images need exactly 22
  // bytes.
  if (data.size() < head || (data.size() - head) % (2 * field) != 0 || (data.size() - head) / (2 * field) != images) {
    error = ItemText(item) + " does not hold one offset for each of its " + std::to_string(images) + " images";
    return false;
  }
  out.width = Field(data, 10, field);
  out.height = Field(data, 10 + field, field);
  for (size_t at = head; at < data.size(); at += 2 * field)
    out.offsets.emplace_back(SignedField(data, at, field), SignedField(data, at + field, field));
  return true;
}

// Whether an item's irot turns it by a quarter or three quarters (width and height swap).
bool TurnedSideways(std::string_view file, const Container& container, uint32_t id) {
  // The angle counts quarter turns, so an odd value (1 or 3) swaps the sides. The first 'irot'
  // that has a payload decides; the size test guarantees the byte that is read.
  for (const BoxSpan& property : container.PropertiesOf(id)) {
    if (property.type == FourCC("irot") && property.size > property.headerSize)
      return (static_cast<uint8_t>(file[property.PayloadOffset()]) & 1) != 0;
  }
  return false;
}

// The size a coded item's ispe declares, as it is shown; 0 x 0 when it has none.
std::pair<uint64_t, uint64_t> DeclaredSize(std::string_view file, const Container& container, uint32_t id) {
  std::pair<uint64_t, uint64_t> size {0, 0};
  for (const BoxSpan& property : container.PropertiesOf(id)) {
    // The payload is a 4-byte version and flags word, then width and height with 4 bytes each,
    // hence the 12 bytes required. If several are attached, the last one counts.
    if (property.type == FourCC("ispe") && property.size >= property.headerSize + 12)
      size = {Field(file, property.PayloadOffset() + 4, 4), Field(file, property.PayloadOffset() + 8, 4)};
  }
  if (TurnedSideways(file, container, id)) std::swap(size.first, size.second);
  return size;
}

// Both helpers stick at the largest value instead of wrapping, so an absurd size in the file still
// exceeds the pixel limit rather than turning into a small number.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t SaturatingMul(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// What decoding an item costs and gives, worked out once per item.
struct Decoded {
  int depth { 0 };        // derived levels down to the coded images
  uint64_t pixels { 0 };  // pixels decoded for it, its inputs included (shared inputs count each time)
  uint64_t width { 0 };   // the picture it gives (0 when unknown)
  uint64_t height { 0 };
};

// The least a coded image costs however small it claims to be: one coding block.
constexpr uint64_t kLeastDecodePixels = 64 * 64;

// Works out depth and pixel cost for derived items, inputs before the items built from them.
// Results are kept in m_done, so an item used in several places is walked once, though its cost is
// charged to each user. It expects the checks in CheckItemGraph to have passed, and holds
// references, so everything passed in must outlive it.
class GraphWalk {
 public:
  GraphWalk(std::string_view file, const Container& container, const ItemGraph& graph,
            const std::unordered_map<uint32_t, Descriptor>& descriptors, const GraphLimits& limits)
      : m_file(file), m_container(container), m_graph(graph), m_descriptors(descriptors), m_limits(limits) {}

  // Follows 'dimg' from every derived item, without recursion: an item met again on its own path
  // derives from itself; a path longer than the depth limit is refused at once.
  bool Run(std::string& error) {
    struct Step {
      uint32_t id;
      const std::vector<uint32_t>* targets;
      size_t next;
    };
    for (const Item& start : m_container.items) {
      // An item already reached from an earlier start has its figures and needs no second walk.
      if (!IsDerived(start.type) || m_done.count(start.id)) continue;
      std::vector<Step> path;
      std::unordered_set<uint32_t> onPath;
      path.push_back({start.id, &m_graph.Targets(start.id), 0});
      onPath.insert(start.id);
      while (!path.empty()) {
        Step& step = path.back();
        // All inputs have been visited, so the item can be finished. It leaves onPath too: meeting
        // it again through another branch is sharing, not a cycle.
        if (step.next == step.targets->size()) {
          if (!Finish(*m_graph.Find(step.id), error)) return false;
          onPath.erase(step.id);
          path.pop_back();
          continue;
        }
        // The index moves on before anything is pushed. push_back may reallocate the path and
        // leave step dangling, so step must not be used after it.
        const uint32_t target = (*step.targets)[step.next++];
        const Item* item = m_graph.Find(target);
        // Coded images are leaves: they are not pushed, and Finish works out their cost when it
        // adds up the inputs.
        if (!item || !IsDerived(item->type) || m_done.count(target)) continue;
        if (onPath.count(target)) {
          error = ItemText(*item) + " derives from itself";
          return false;
        }
        // The path already holds the limit, so one more would exceed it: with a limit of 3, a
        // chain of four derived items is refused when the fourth is about to be pushed.
        if (static_cast<int>(path.size()) >= m_limits.maxDepth) return TooDeep(start, error);
        onPath.insert(target);
        path.push_back({target, &m_graph.Targets(target), 0});
      }
    }
    return true;
  }

 private:
  bool TooDeep(const Item& item, std::string& error) const {
    error = ItemText(item) + " derives through more than " + std::to_string(m_limits.maxDepth) + " levels";
    return false;
  }

  Decoded Coded(uint32_t id) const {
    Decoded d;
    std::tie(d.width, d.height) = DeclaredSize(m_file, m_container, id);
    // An image without a declared size counts as 0 x 0 and so costs 4096 pixels; otherwise a long
    // list of such images would appear to be free.
    d.pixels = std::max(SaturatingMul(d.width, d.height), kLeastDecodePixels);
    return d;
  }

  // Every target of the item is done: its own figures follow from theirs.
  bool Finish(const Item& item, std::string& error) {
    const std::vector<uint32_t>& targets = m_graph.Targets(item.id);
    std::vector<Decoded> inputs;
    for (const uint32_t target : targets) {
      const auto done = m_done.find(target);
      inputs.push_back(done != m_done.end() ? done->second : Coded(target));
    }
    Decoded d;
    for (const Decoded& input : inputs) {
      d.depth = std::max(d.depth, input.depth);
      d.pixels = SaturatingAdd(d.pixels, input.pixels);
    }
    // The path check in Run does not see levels below an item that was finished earlier. If an
    // item of depth 3 is done and another one derives from it, the path is only one long, but the
    // depth here becomes 4.
    if (++d.depth > m_limits.maxDepth) return TooDeep(item, error);
    const auto descriptor = m_descriptors.find(item.id);
    // Grids and overlays have a descriptor with their canvas size. An 'iden' has none and takes
    // the size of its single input, which already includes that input's own rotation.
    if (descriptor != m_descriptors.end()) {
      d.width = descriptor->second.width;
      d.height = descriptor->second.height;
    } else if (!inputs.empty()) {  // 'iden': the image it names
      d.width = inputs.front().width;
      d.height = inputs.front().height;
    }
    if (TurnedSideways(m_file, m_container, item.id)) std::swap(d.width, d.height);
    // The item's own canvas is added to the cost of its inputs: four 512 x 512 tiles on a 1000 x
    // 1000 canvas cost 1048576 + 1000000 = 2048576 pixels.
    d.pixels = SaturatingAdd(d.pixels, SaturatingMul(d.width, d.height));
    if (d.pixels > m_limits.maxPixels) {
      error = ItemText(item) + " decodes more than " + std::to_string(m_limits.maxPixels) + " pixels";
      return false;
    }
    // The descriptor can be used without another test, because CheckItemGraph stores one for every
    // overlay before the walk begins.
    if (item.type == kIovl && !CheckPlacement(item, descriptor->second, error)) return false;
    m_done.emplace(item.id, d);
    return true;
  }

  // libheif 1.15 clips an image that overhangs the canvas's right or bottom edge, but reads past
  // its buffers for one placed left of or above it (a negative offset).
  static bool CheckPlacement(const Item& item, const Descriptor& canvas, std::string& error) {
    for (size_t i = 0; i < canvas.offsets.size(); ++i) {
      const auto [x, y] = canvas.offsets[i];
      if (x < 0 || y < 0) {
        error = ItemText(item) + " places image " + std::to_string(i + 1) + " at (" + std::to_string(x) + ", " +
                std::to_string(y) + "), outside its canvas";
        return false;
      }
    }
    return true;
  }

  std::string_view m_file;
  const Container& m_container;
  const ItemGraph& m_graph;
  const std::unordered_map<uint32_t, Descriptor>& m_descriptors;
  const GraphLimits& m_limits;
  std::unordered_map<uint32_t, Decoded> m_done;
};

}  // namespace

// The order of the checks matters: ids must be unique before lookups mean anything, and each
// derived item must have existing, usable inputs and a matching descriptor before GraphWalk
// follows them. Coded images that no derived item names are not judged here.
bool CheckItemGraph(std::string_view file, const Container& container,
                    const std::function<bool(uint32_t type)>& decodable, const GraphLimits& limits,
                    std::string& error) {
  const ItemGraph graph(container);
  if (graph.items.size() != container.items.size()) {
    error = "two items share an id";
    return false;
  }
  std::unordered_map<uint32_t, Descriptor> descriptors;
  for (const Item& item : container.items) {
    if (!IsDerived(item.type)) continue;
    const std::vector<uint32_t>& targets = graph.Targets(item.id);
    if (targets.empty()) {
      error = ItemText(item) + " derives from no image";
      return false;
    }
    for (const uint32_t target : targets) {
      const Item* source = graph.Find(target);
      if (!source) {
        error = ItemText(item) + " names item " + std::to_string(target) + ", which does not exist";
        return false;
      }
      // A derived source is accepted without asking decodable, since this loop checks that item
      // itself when its turn comes.
      if (!IsDerived(source->type) && !decodable(source->type)) {
        error = ItemText(item) + " names " + ItemText(*source) + ", which is no image that can be decoded";
        return false;
      }
    }
    if (item.type == kIden && targets.size() != 1) {
      error = ItemText(item) + " names " + std::to_string(targets.size()) + " images instead of one";
      return false;
    }
    // An 'iden' must not get an entry in this map, because its absence is what tells Finish to
    // take the size from the input.
    if (item.type != kIden &&
        !ReadDescriptor(file, container, item, targets.size(), descriptors[item.id], error))
      return false;
  }
  return GraphWalk(file, container, graph, descriptors, limits).Run(error);
}

// Shortens each 'cdsc' list with several targets to one target and pads 'hdlr' with as many zero
// bytes as that frees. File and 'meta' keep their sizes, so absolute offsets to data outside the
// moved stretch stay valid. With 2-byte ids, a list of 3 targets frees 4 bytes: 'cdsc' shrinks
// from 18 to 14 and 'hdlr' grows by 4. Nothing is written to repaired when no list needs
// shortening.
RepairOutcome RepairForLibheif(std::string_view file, const Container& container, std::string& repaired,
                               std::string& error) {
  const size_t idSize = container.irefVersion == 0 ? 2 : 4;
  struct Fix {
    const Reference* ref;
    uint32_t keep;
  };
  std::vector<Fix> fixes;
  size_t freed = 0;
  for (const Reference& ref : container.references) {
    if (ref.type != kCdsc || ref.to.size() <= 1) continue;
    // libheif reads only the first reference of a type from an item.
    if (&ref != &*std::find_if(container.references.begin(), container.references.end(), [&](const Reference& r) {
          return r.from == ref.from && r.type == kCdsc;
        }))
      continue;
    uint32_t keep = 0;
    // The primary image is preferred so that its metadata stays attached to it; otherwise the
    // first target that is an image is kept.
    if (std::find(ref.to.begin(), ref.to.end(), container.primaryId) != ref.to.end()) {
      keep = container.primaryId;
    } else {
      for (const uint32_t target : ref.to) {
        const Item* item = container.FindItem(target);
        if (item && IsImageItemType(item->type)) {
          keep = target;
          break;
        }
      }
    }
    // Here 0 stands for "no image found" among the targets.
    if (keep == 0) {
      error = "metadata item " + std::to_string(ref.from) + " describes no image";
      return RepairOutcome::Failed;
    }
    fixes.push_back({&ref, keep});
    freed += (ref.to.size() - 1) * idSize;
  }
  if (fixes.empty()) return RepairOutcome::Unchanged;

  const BoxSpan& hdlr = container.hdlr;
  const BoxSpan& iref = container.iref;
  // Both boxes need the plain 8-byte header, because setSize writes only the 32-bit size field at
  // the start. 'hdlr' must also come first, since the file is put together below in that order.
  if (hdlr.headerSize != 8 || iref.headerSize != 8 || hdlr.End() > iref.offset) {
    error = "the 'hdlr' box does not precede 'iref'; the reference cannot be repaired in place";
    return RepairOutcome::Failed;
  }
  if (static_cast<uint64_t>(hdlr.size) + freed > UINT32_MAX) {
    error = "the 'hdlr' box cannot grow";
    return RepairOutcome::Failed;
  }
  // The bytes between the end of hdlr and the end of iref move; nothing may point into them.
  for (const ItemLocation& location : container.locations) {
    for (const Extent& extent : location.extents) {
      size_t begin = 0;
      size_t end = 0;
      std::string ignored;
      // Only extents with absolute file offsets matter here. Data in 'idat' is located relative to
      // that box, so it may move along with it.
      if (location.constructionMethod != 0 || !ExtentRange(file, container, location, extent, begin, end, ignored))
        continue;
      if (begin < iref.End() && end > hdlr.End()) {
        error = "item data lies inside the boxes that would move";
        return RepairOutcome::Failed;
      }
    }
  }

  std::string newIref;
  newIref.append(file.substr(iref.offset, 12));  // header and full-box word
  size_t cursor = iref.offset + 12;
  // References were stored in file order, so the cursor only moves forward, and untouched
  // reference boxes are copied byte for byte.
  for (const Reference& ref : container.references) {
    if (ref.box.offset < cursor) continue;
    newIref.append(file.substr(cursor, ref.box.offset - cursor));
    cursor = ref.box.End();
    const auto fix = std::find_if(fixes.begin(), fixes.end(), [&](const Fix& f) { return f.ref == &ref; });
    if (fix == fixes.end()) {
      newIref.append(file.substr(ref.box.offset, ref.box.size));
      continue;
    }
    // The end of the old target list: source id, 16-bit count, then the ids. Bytes between here
    // and the end of the box are carried over.
    const size_t listEnd = ref.box.PayloadOffset() + idSize + 2 + ref.to.size() * idSize;
    std::string child;
    const auto put = [&child](uint64_t value, size_t bytes) {
      for (size_t i = 0; i < bytes; ++i) child += static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xFF);
    };
    put(ref.box.size - (ref.to.size() - 1) * idSize, 4);
    put(ref.type, 4);
    put(ref.from, idSize);
    put(1, 2);
    put(fix->keep, idSize);
    child.append(file.substr(listEnd, ref.box.End() - listEnd));  // whatever follows the list
    newIref += child;
  }
  newIref.append(file.substr(cursor, iref.End() - cursor));
  // The new box plus the freed bytes must equal the old size. This also refuses a shortened
  // reference that had a 16-byte header: it is rewritten with 8 bytes, so the sum comes out 8
  // short.
  if (newIref.size() + freed != iref.size) {
    error = "the 'iref' box could not be rebuilt";
    return RepairOutcome::Failed;
  }
  const auto setSize = [](std::string& box, size_t size) {
    for (int i = 0; i < 4; ++i) box[static_cast<size_t>(i)] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
  };
  setSize(newIref, newIref.size());
  std::string newHdlr(file.substr(hdlr.offset, hdlr.size));
  // The padding goes at the end of the box, behind its existing content, which therefore keeps its
  // place.
  newHdlr.append(freed, '\0');
  setSize(newHdlr, newHdlr.size());

  repaired.clear();
  repaired.reserve(file.size());
  repaired.append(file.substr(0, hdlr.offset));
  repaired += newHdlr;
  repaired.append(file.substr(hdlr.End(), iref.offset - hdlr.End()));
  repaired += newIref;
  repaired.append(file.substr(iref.End()));
  if (repaired.size() != file.size()) {
    error = "the repaired file changed size";
    return RepairOutcome::Failed;
  }
  return RepairOutcome::Repaired;
}

// Missing or unreadable metadata is not an error; the field just stays empty. For each kind, the
// first usable item that describes the primary image wins, and a rejected one leaves room for a
// later one.
PrimaryMetadata ReadPrimaryMetadata(std::string_view file, const Container& container) {
  PrimaryMetadata meta;
  for (const Reference& ref : container.references) {
    if (ref.type != kCdsc || std::find(ref.to.begin(), ref.to.end(), container.primaryId) == ref.to.end()) continue;
    const Item* item = container.FindItem(ref.from);
    if (!item) continue;
    std::string data;
    std::string error;
    if (item->type == kExif && meta.exif.empty()) {
      if (!ReadItemData(file, container, item->id, data, error) || data.size() < 4) continue;
      // The payload starts with a 4-byte count of bytes to skip before the TIFF header, measured
      // from behind that field. With a count of 6 and "Exif\0\0" in between, the TIFF data starts
      // at byte 10.
      const uint64_t skip = Be32(data, 0);
      if (skip > data.size() - 4) continue;
      std::string tiff = data.substr(4 + static_cast<size_t>(skip));
      // Covers a count that points at the "Exif\0\0" marker instead of past it. The explicit
      // length is needed because the text contains NUL bytes, which would otherwise end it early.
      if (tiff.compare(0, 6, std::string("Exif\0\0", 6)) == 0) tiff.erase(0, 6);
      // TIFF data starts with one of two byte-order marks, "II" for little-endian or "MM" for
      // big-endian, followed by 42 in that order. Anything else is passed over.
      if (tiff.compare(0, 4, std::string("II*\0", 4)) != 0 && tiff.compare(0, 4, std::string("MM\0*", 4)) != 0) continue;
      meta.exif = std::move(tiff);
    } else if (item->type == kMime && item->contentType == "application/rdf+xml" && meta.xmp.empty()) {
      if (ReadItemData(file, container, item->id, data, error)) meta.xmp = std::move(data);
    }
  }
  return meta;
}

}  // namespace tkm::heif
