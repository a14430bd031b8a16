#include "EngineFixture.h"
#include "HeifContainer.h"
#include "HeifFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tkm::heif;

// The static copy is read on first use and lives until the program ends, so views and references
// into it stay valid across tests.
const std::string& PhonePhoto() {
  static const std::string bytes = enginetest::SharedHeic("iphone_hdr_gainmap_grid.heic");
  return bytes;
}

const std::string& NalLengthZero() {
  static const std::string bytes = enginetest::SharedHeic("hvcc_nal_length_zero.heic");
  return bytes;
}

std::string LibheifOpenError(const std::string& bytes) {
  heif_context* ctx = heif_context_alloc();
  // The context borrows the bytes instead of copying them, so they must outlive it.
  const heif_error err = heif_context_read_from_memory_without_copy(ctx, bytes.data(), bytes.size(), nullptr);
  // The message is copied into a string here, before freeing the context can invalidate it. An
  // empty result means libheif accepted the file.
  std::string text = err.code == heif_error_Ok ? "" : err.message;
  heif_context_free(ctx);
  return text;
}

// Offset of the first target of the last reference in iref (the phone photo's Exif 'cdsc').
size_t LastReferenceTargets(const Container& c) {
  // Skips the 16-bit source id and the 16-bit target count that open the reference's payload. The
  // first target id follows, and the second is two bytes further on.
  return c.references.back().box.PayloadOffset() + 2 + 2;
}

// Stores a 16-bit value big-endian, as HEIF boxes do: 49 becomes the bytes 0x00 0x31. It
// overwrites in place, so box sizes and item offsets stay right.
void Put16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value >> 8);
  bytes[at + 1] = static_cast<char>(value & 0xFF);
}

TEST(HeifContainerTest, ReadsThePhonePhotosStructure) {
  Container c;
  std::string error;
  ASSERT_TRUE(ParseContainer(PhonePhoto(), c, error)) << error;
  EXPECT_EQ(c.majorBrand, FourCC("heic"));
  EXPECT_EQ(c.primaryId, 49u);
  ASSERT_NE(c.FindItem(49), nullptr);
  EXPECT_EQ(c.FindItem(49)->type, FourCC("grid"));
  EXPECT_EQ(c.ReferencesFrom(49, FourCC("dimg")).size(), 48u);
  EXPECT_EQ(c.ReferencesFrom(67, FourCC("cdsc")), (std::vector<uint32_t> {49, 66}));
  EXPECT_EQ(c.FindItem(67)->type, FourCC("Exif"));
}

TEST(HeifContainerTest, RepairsMultiItemMetadataReferenceWithoutMovingItemData) {
  const std::string& original = PhonePhoto();
  // Shows that libheif really refuses the untouched file. Without this the repair could pass while
  // doing nothing useful.
  EXPECT_NE(LibheifOpenError(original).find("Metadata not correctly assigned"), std::string::npos);
  Container c;
  std::string error;
  ASSERT_TRUE(ParseContainer(original, c, error)) << error;
  std::string repaired;
  ASSERT_EQ(RepairForLibheif(original, c, repaired, error), RepairOutcome::Repaired) << error;
  // Item locations are offsets into the file, so a repair that changed the length could make them
  // point at the wrong bytes.
  ASSERT_EQ(repaired.size(), original.size());
  EXPECT_EQ(LibheifOpenError(repaired), "");

  Container after;
  ASSERT_TRUE(ParseContainer(repaired, after, error)) << error;
  // The Exif item described 49 and 66 before; after the repair the primary item 49 is the one
  // target left.
  EXPECT_EQ(after.ReferencesFrom(67, FourCC("cdsc")), (std::vector<uint32_t> {49}));
  EXPECT_EQ(after.ReferencesFrom(49, FourCC("dimg")), c.ReferencesFrom(49, FourCC("dimg")));
  // Every item's bytes are where the item locations say, before and after.
  ASSERT_EQ(after.locations.size(), c.locations.size());
  // Each file is read through its own parsed locations, so this catches both moved data and
  // altered offsets.
  for (const ItemLocation& location : c.locations) {
    std::string before;
    std::string now;
    ASSERT_TRUE(ReadItemData(original, c, location.id, before, error)) << error;
    ASSERT_TRUE(ReadItemData(repaired, after, location.id, now, error)) << error;
    EXPECT_EQ(before, now) << "item " << location.id;
  }
  // Only the boxes between hdlr and iref changed place.
  EXPECT_EQ(repaired.substr(0, c.hdlr.offset), original.substr(0, c.hdlr.offset));
  // Everything after iref must stay byte for byte the same, including the rest of meta and the
  // coded pixels.
  EXPECT_EQ(repaired.substr(c.iref.End()), original.substr(c.iref.End()));
}

TEST(HeifContainerTest, RepairChoicesFollowTheTargets) {
  Container c;
  std::string error;
  ASSERT_TRUE(ParseContainer(PhonePhoto(), c, error));
  // The offset is taken from the untouched photo and reused for each case, which works because the
  // patches do not change the layout.
  const size_t targets = LastReferenceTargets(c);
  struct Case {
    const char* name;
    uint16_t first, second;
    RepairOutcome outcome;
    // The one target that must remain after a repair. It is not looked at for cases that fail.
    uint32_t kept;
  } const kCases[] = {
      {"PrimaryFirst", 49, 66, RepairOutcome::Repaired, 49},
      {"PrimarySecond", 66, 49, RepairOutcome::Repaired, 49},
      {"NoPrimaryKeepsFirstImage", 66, 63, RepairOutcome::Repaired, 63},
      {"NoImageCannotBeRepaired", 66, 64, RepairOutcome::Failed, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    std::string bytes = PhonePhoto();
    // Both targets are overwritten, so each case starts from a reference with exactly two targets.
    // With 66 and 63 the primary 49 is absent and the image 63 is kept, although it comes second.
    Put16(bytes, targets, k.first);
    Put16(bytes, targets + 2, k.second);
    Container parsed;
    ASSERT_TRUE(ParseContainer(bytes, parsed, error)) << error;
    std::string repaired;
    // Cleared so that a text found below must come from the repair and not from an earlier call.
    error.clear();
    EXPECT_EQ(RepairForLibheif(bytes, parsed, repaired, error), k.outcome);
    if (k.outcome == RepairOutcome::Failed) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    Container after;
    ASSERT_TRUE(ParseContainer(repaired, after, error));
    EXPECT_EQ(after.ReferencesFrom(67, FourCC("cdsc")), (std::vector<uint32_t> {k.kept}));
  }
}

TEST(HeifContainerTest, RefusesRepairWhenHdlrFollowsIref) {
  // Swap hdlr with an equally placed layout: move iref in front of hdlr by rebuilding meta.
  Container c;
  std::string error;
  ASSERT_TRUE(ParseContainer(PhonePhoto(), c, error));
  const std::string& f = PhonePhoto();
  // The first 12 bytes are meta's 8-byte box header and its 4 bytes of version and flags. They
  // have to stay in front of the child boxes.
  std::string meta = f.substr(c.meta.offset, 12);
  meta += f.substr(c.iref.offset, c.iref.size);
  // The boxes from hdlr up to iref follow next, then whatever stood behind iref. This relies on
  // hdlr preceding iref in the photo, since otherwise the length would wrap around. The same bytes
  // are only reordered, so meta's size field still holds.
  meta += f.substr(c.hdlr.offset, c.iref.offset - c.hdlr.offset);
  meta += f.substr(c.iref.End(), c.meta.End() - c.iref.End());
  const std::string bytes = f.substr(0, c.meta.offset) + meta + f.substr(c.meta.End());
  ASSERT_EQ(bytes.size(), f.size());
  Container parsed;
  // The reordered file must still parse, so that the refusal below comes from the repair step.
  ASSERT_TRUE(ParseContainer(bytes, parsed, error)) << error;
  std::string repaired;
  EXPECT_EQ(RepairForLibheif(bytes, parsed, repaired, error), RepairOutcome::Failed);
  EXPECT_NE(error.find("hdlr"), std::string::npos);
}

TEST(HeifContainerTest, ReadsThePrimaryImagesExif) {
  Container c;
  std::string error;
  ASSERT_TRUE(ParseContainer(PhonePhoto(), c, error));
  const PrimaryMetadata meta = ReadPrimaryMetadata(PhonePhoto(), c);
  ASSERT_GT(meta.exif.size(), 100u);
  // Comparing rfind at position 0 is a prefix test. The data must begin with the TIFF byte order
  // mark, so the offset field that HEIF stores ahead of it has to be gone.
  EXPECT_TRUE(meta.exif.rfind("MM", 0) == 0 || meta.exif.rfind("II", 0) == 0);
  EXPECT_NE(meta.exif.find("Apple"), std::string::npos);
}

TEST(HeifContainerTest, MalformedStructuresAreErrors) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string badSize = NalLengthZero();
  // In this file meta's big-endian size field occupies bytes 28 to 31, so index 31 is its lowest
  // byte.
  badSize[28 + 3] = static_cast<char>(0xF0);  // meta claims more than the file holds
  std::string noFtyp = NalLengthZero();
  // Bytes 4 to 7 hold the first box's type, so this turns ftyp into an unknown type while leaving
  // its size intact.
  noFtyp[4] = 'x';
  std::string tinyBox = NalLengthZero();
  tinyBox[28] = tinyBox[29] = tinyBox[30] = 0;
  tinyBox[31] = 4;  // smaller than its own header
  // The two shortest inputs end before a complete 8-byte box header. The item data case drops just
  // the last 3 bytes, which leaves the box structure readable but an item reaching past the end.
  const Case kCases[] = {
      {"Empty", ""},
      {"HeaderOnly", NalLengthZero().substr(0, 6)},
      {"CutInsideMeta", NalLengthZero().substr(0, 120)},
      {"CutInsideItemData", NalLengthZero().substr(0, NalLengthZero().size() - 3)},
      {"MetaOverrunsFile", badSize},
      {"NoFtyp", noFtyp},
      {"BoxSmallerThanHeader", tinyBox},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Container c;
    std::string error;
    EXPECT_FALSE(ParseContainer(k.bytes, c, error));
    EXPECT_FALSE(error.empty());
  }
}

// Item graphs for CheckItemGraph, which never decodes: tiles carry a size and no real picture.
namespace graphs {

using enginetest::HeifFile;
using enginetest::HeifItem;

HeifItem Tile(uint32_t id, int width, int height) {
  return HeifItem {id, "hvc1", "x", {{std::string("\0\0\0\x08hvcC", 8), true}, {enginetest::IspeBox(width, height), false}}, true};
}

HeifFile Chain(const char* type, int levels, bool topFirst) {
  return enginetest::DerivationChain(Tile(1, 64, 64), 64, 64, type, levels, topFirst);
}

// A grid of `count` references to one tile of the given size, in a row.
HeifFile RowOfOneTile(int count, int tileWidth, int tileHeight) {
  HeifFile file;
  file.items.push_back(Tile(1, tileWidth, tileHeight));
  file.items.push_back(HeifItem {2, "grid", enginetest::GridData(1, count, tileWidth * count, tileHeight),
                                 {{enginetest::IspeBox(tileWidth * count, tileHeight), false}}, false});
  file.references.push_back({"dimg", 2, std::vector<uint32_t>(static_cast<size_t>(count), 1)});
  file.primary = 2;
  return file;
}

// Two 64 x 64 tiles on a canvas, the second at the given offset.
HeifFile Overlay(int width, int height, std::pair<int, int> second) {
  HeifFile file;
  file.items = {Tile(1, 64, 64), Tile(2, 64, 64),
                HeifItem {3, "iovl", enginetest::OverlayData(width, height, {{0, 0}, second}),
                          {{enginetest::IspeBox(width, height), false}}, false}};
  file.references.push_back({"dimg", 3, {1, 2}});
  file.primary = 3;
  return file;
}

}  // namespace graphs

TEST(HeifContainerTest, ItemGraphCheckBoundsDepthPixelsAndPlacement) {
  struct Case {
    const char* name;
    enginetest::HeifFile file;
    uint64_t maxPixels;
    const char* refusal;  // nullptr: accepted
  };
  constexpr uint64_t kAny = UINT64_MAX;
  // A row of two references to one 64 x 64 tile decodes it twice, then fills a 128 x 64 canvas.
  constexpr uint64_t kRowOfTwo = 2 * 64 * 64 + 128 * 64;
  const Case kCases[] = {
      {"IdenChainOfEight", graphs::Chain("iden", 8, false), kAny, nullptr},
      {"IdenChainOfNine", graphs::Chain("iden", 9, false), kAny, "more than 8 levels"},
      {"IdenChainOfTwelveTopFirst", graphs::Chain("iden", 12, true), kAny, "more than 8 levels"},
      {"GridChainOfHundred", graphs::Chain("grid", 100, false), kAny, "more than 8 levels"},
      {"GridChainOfHundredTopFirst", graphs::Chain("grid", 100, true), kAny, "more than 8 levels"},
      {"SharedTileAtTheLimit", graphs::RowOfOneTile(2, 64, 64), kRowOfTwo, nullptr},
      {"SharedTileCountsEachTime", graphs::RowOfOneTile(2, 64, 64), kRowOfTwo - 1, "pixels"},
      // However small a tile claims to be, decoding it costs a coding block.
      {"ManyTinyTiles", graphs::RowOfOneTile(200, 1, 1), 200 * 64 * 64, "pixels"},
      {"OverlayInside", graphs::Overlay(128, 64, {64, 0}), kAny, nullptr},
      // libheif clips these itself.
      {"OverlayPastTheRightAndBottom", graphs::Overlay(100, 50, {64, 30}), kAny, nullptr},
      {"OverlayLeftOfTheCanvas", graphs::Overlay(200, 200, {-1, 0}), kAny, "outside its canvas"},
      {"OverlayAboveTheCanvas", graphs::Overlay(200, 200, {10, -64}), kAny, "outside its canvas"},
  };
  const auto hevc = [](uint32_t type) { return type == FourCC("hvc1"); };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const std::string bytes = enginetest::BuildHeif(k.file);
    Container c;
    std::string error;
    ASSERT_TRUE(ParseContainer(bytes, c, error)) << error;
    GraphLimits limits;
    limits.maxPixels = k.maxPixels;
    const bool accepted = CheckItemGraph(bytes, c, hevc, limits, error);
    if (!k.refusal) {
      EXPECT_TRUE(accepted) << error;
      continue;
    }
    EXPECT_FALSE(accepted);
    EXPECT_NE(error.find(k.refusal), std::string::npos) << error;
  }
}

// Random truncations and byte flips of both test files: the reader must answer every one
// without reading past its buffer (run it under AddressSanitizer), and every repair it makes
// must keep the file's size and parse again.
TEST(HeifContainerTest, SurvivesTruncatedAndCorruptedFiles) {
  // A fixed seed gives the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 random(20261221);
  const std::string* sources[] = {&PhonePhoto(), &NalLengthZero()};
  int parsed = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string& source = *sources[round % 2];
    Container original;
    std::string error;
    // The undamaged source must parse, because its meta box decides where the damage goes.
    ASSERT_TRUE(ParseContainer(source, original, error));
    // Most of the structure is in the first bytes; flips in the coded pixels teach nothing.
    const size_t structureEnd = std::min(source.size(), original.meta.End() + 64);
    std::string bytes = source;
    // Kind 0 flips bits, kind 1 truncates, and kind 2 does both.
    const int kind = static_cast<int>(random() % 3);
    if (kind != 1) {
      const int flips = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < flips; ++i) {
        const size_t at = random() % structureEnd;
        // XOR with a single set bit flips just that bit: 0x41 with bit 1 becomes 0x43.
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
      }
    }
    // The new length runs from 0 to structureEnd inclusive, so the empty file is among the inputs.
    if (kind != 0) bytes.resize(random() % (structureEnd + 1));
    // Hand over a copy of exactly the bytes, so a read past the end is a sanitizer report.
    const std::unique_ptr<char[]> exact(new char[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    const std::string_view view(exact.get(), bytes.size());
    Container c;
    if (!ParseContainer(view, c, error)) {
      // A rejected file ends the round here; the metadata and repair steps run just on containers
      // that parsed.
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++parsed;
    // The result is ignored: the call is made for its reads, which must stay inside the buffer.
    ReadPrimaryMetadata(view, c);
    std::string repaired;
    if (RepairForLibheif(view, c, repaired, error) == RepairOutcome::Repaired) {
      EXPECT_EQ(repaired.size(), view.size());
      Container again;
      EXPECT_TRUE(ParseContainer(repaired, again, error)) << error;
    }
  }
  EXPECT_GT(parsed, 100);  // the flips also reach the parts that are only read, not checked
}

TEST(HeifContainerTest, EngineLoadSurvivesCorruptedSmallFile) {
  // The small file reaches the decoder in most cases, so flips there exercise libheif too.
  qpxtest::TempDir dir;
  std::mt19937 random(11);
  const std::string path = dir.File("fuzz.heic");
  for (int round = 0; round < 500; ++round) {
    std::string bytes = NalLengthZero();
    // Flips one to six bits anywhere in the file, coded pixels included.
    for (int i = 1 + static_cast<int>(random() % 6); i > 0; --i) {
      const size_t at = random() % bytes.size();
      bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
    }
    dir.Write("fuzz.heic", bytes);
    // A new engine per round keeps an error text of an earlier round from satisfying the check
    // below.
    auto engine = enginetest::NewEngine();
    if (!engine->LoadImage(path.c_str())) {
      EXPECT_STRNE(engine->GetLastErrorText(), "");
    }
  }
}

TEST(HeifContainerTest, EngineProbeSurvivesCorruptedFiles) {
  qpxtest::TempDir dir;
  std::mt19937 random(7);
  const std::string path = dir.File("fuzz.heic");
  for (int round = 0; round < 300; ++round) {
    const std::string& source = round % 2 ? PhonePhoto() : NalLengthZero();
    // Limits the work per round to 40000 bytes, so the larger source is usually already cut before
    // the damage starts.
    std::string bytes = source.substr(0, std::min<size_t>(source.size(), 40000));
    for (int i = 0; i < 4; ++i) {
      const size_t at = random() % bytes.size();
      // Replaces the whole byte with the low 8 bits of a random number, a coarser change than a
      // bit flip.
      bytes[at] = static_cast<char>(random());
    }
    // A third of the rounds are also cut to a strictly shorter length, possibly 0. As 3 and 2
    // share no factor, both sources get their turn.
    if (round % 3 == 0) bytes.resize(random() % bytes.size());
    dir.Write("fuzz.heic", bytes);
    auto engine = enginetest::NewEngine();
    ImgInfo info {};
    engine->ProbeImage(&info, path.c_str(), 0, 0);
    if (info.failed) {
      EXPECT_STRNE(engine->GetLastErrorText(), "");
    }
  }
}

// Random changes to the item graphs of files made here (item types, reference targets and
// counts, reference types, the primary item, overlay canvases and offsets, chains of derived
// items): probe and load either fail with a text or give a picture. The rounds run in a child
// process, so an abort inside libheif names its round instead of ending the test program.
TEST(HeifContainerTest, EngineSurvivesMutatedItemGraphs) {
  using enginetest::HeifFile;
  const HeifFile sources[] = {
      enginetest::OverlayOfTwoTiles(),
      enginetest::LayOutHeic({enginetest::Quadrants(64, 64), enginetest::Quadrants(64, 64),
                              enginetest::Quadrants(64, 64), enginetest::Quadrants(64, 64)},
                             enginetest::HeicLayout {1, -1, 2, 2}),
  };
  const char* const kTypes[] = {"hvc1", "grid", "iovl", "iden", "Exif", "mime", "hvc9", "av01", "jpeg", "tmap"};
  const char* const kReferenceTypes[] = {"dimg", "auxl", "thmb", "cdsc", "prem"};
  qpxtest::TempDir dir;
  const std::string path = dir.File("graph.heic");
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    std::mt19937 random(22);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int round = 0; round < 2000; ++round) {
      if (write(pipeFds[1], &round, sizeof round) != sizeof round) _exit(3);
      HeifFile file = sources[round % 2];
      const uint32_t maxId = static_cast<uint32_t>(file.items.size()) + 2;  // also ids nobody has
      for (int change = 1 + static_cast<int>(pick(3)); change > 0; --change) {
        switch (pick(8)) {
          case 0: file.items[pick(file.items.size())].type = kTypes[pick(std::size(kTypes))]; break;
          case 1: {
            auto& to = file.references[pick(file.references.size())].to;
            if (!to.empty()) to[pick(to.size())] = static_cast<uint32_t>(pick(maxId + 1));
            break;
          }
          case 2: {
            auto& to = file.references[pick(file.references.size())].to;
            if (!to.empty() && pick(2)) to.pop_back();
            else to.push_back(static_cast<uint32_t>(pick(maxId + 1)));
            break;
          }
          case 3: file.references[pick(file.references.size())].type = kReferenceTypes[pick(std::size(kReferenceTypes))]; break;
          case 4:
            file.references.push_back({kReferenceTypes[pick(std::size(kReferenceTypes))],
                                       static_cast<uint32_t>(pick(maxId + 1)), {static_cast<uint32_t>(pick(maxId + 1))}});
            break;
          case 5: file.primary = static_cast<uint32_t>(pick(maxId + 1)); break;
          case 6: {  // an overlay's canvas and offsets, negative ones and ones past the edges too
            for (enginetest::HeifItem& item : file.items) {
              if (item.type != "iovl" || pick(2)) continue;
              size_t images = pick(4);  // mostly one offset per image, as the check wants
              for (const enginetest::HeifReference& ref : file.references) {
                if (ref.type == "dimg" && ref.from == item.id && pick(4)) images = ref.to.size();
              }
              std::vector<std::pair<int, int>> offsets(images);
              for (auto& [x, y] : offsets) {
                x = static_cast<int>(pick(300)) - 80;
                y = static_cast<int>(pick(300)) - 80;
              }
              const int width = 1 + static_cast<int>(pick(256));
              const int height = 1 + static_cast<int>(pick(256));
              item.data = enginetest::OverlayData(width, height, offsets);
              // The declared size agrees with the canvas, or the probe stops before libheif decodes.
              for (enginetest::HeifProperty& property : item.properties) {
                if (property.box.compare(4, 4, "ispe") == 0) property.box = enginetest::IspeBox(width, height);
              }
            }
            break;
          }
          case 7: {  // a chain of 'iden' or one-tile 'grid' items on some item, often the new primary
            const bool grid = pick(2) != 0;
            uint32_t below = file.primary;
            uint32_t id = 100;
            for (const enginetest::HeifItem& item : file.items) id = std::max(id, item.id + 1);
            for (int level = 1 + static_cast<int>(pick(12)); level > 0; --level, ++id) {
              file.items.push_back({id, grid ? "grid" : "iden", grid ? enginetest::GridData(1, 1, 64, 64) : "",
                                    {{enginetest::IspeBox(64, 64), false}}, true});
              file.references.push_back({"dimg", id, {below}});
              below = id;
            }
            if (pick(4) != 0) file.primary = below;
            break;
          }
        }
      }
      std::ofstream(path, std::ios::binary | std::ios::trunc) << enginetest::BuildHeif(file);
      auto engine = enginetest::NewEngine();
      ImgInfo info {};
      engine->ProbeImage(&info, path.c_str(), 0, 0);
      if (info.failed && *engine->GetLastErrorText() == '\0') _exit(4);
      if (!engine->LoadImage(path.c_str()) && *engine->GetLastErrorText() == '\0') _exit(5);
    }
    _exit(0);
  }
  close(pipeFds[1]);
  int round = -1;
  for (int r; read(pipeFds[0], &r, sizeof r) == sizeof r;) round = r;
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "round " << round << ": " << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                            : "exit " + std::to_string(WEXITSTATUS(status)));
}

}  // namespace
