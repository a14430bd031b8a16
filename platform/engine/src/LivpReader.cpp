/*
 * Finds the first readable still photo in a ZIP archive held in memory and inflates it into a
 * string. Entries are tried in archive order and chosen by extension alone; one that cannot be
 * opened or read in full is passed over for the next.
 */
#include "LivpReader.h"

#include "TextUtil.h"

#include <zip.h>

#include <algorithm>

namespace tkm {

// Tests the signature of a local file header, which an archive without entries does not begin
// with.
bool LooksLikeZip(const std::string& bytes) {
  return bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04") == 0;
}

bool ExtractLivpPhoto(const std::string& archive, std::string& photo, std::string& ext, std::string& error) {
  zip_error_t zerr;
  zip_error_init(&zerr);
  // The 0 leaves the bytes owned by the caller, so the archive string must outlive the zip handle.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &zerr);
  zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &zerr) : nullptr;
  if (!zip) {
    error = std::string("LIVP: ") + zip_error_strerror(&zerr);
    // A failed open leaves the source with the caller; a successful one hands it to the zip
    // handle.
    if (source) zip_source_free(source);
    zip_error_fini(&zerr);
    return false;
  }
  zip_error_fini(&zerr);
  bool found = false;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count && !found; ++i) {
    zip_stat_t st;
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
    const std::string entryExt = LowerExtension(st.name ? st.name : "");
    if (entryExt != "heic" && entryExt != "heif" && entryExt != "jpg" && entryExt != "jpeg" && entryExt != "png")
      continue;
    // Entries declaring more than 2 GiB are skipped.
    if (st.size > (1ULL << 31)) continue;
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    if (!file) continue;
    // The buffer grows with the data actually inflated: a few bytes can declare gigabytes.
    constexpr size_t kChunk = 1 << 20;
    photo.clear();
    zip_int64_t n = 0;
    while (photo.size() < st.size) {
      const size_t done = photo.size();
      photo.resize(done + std::min<zip_uint64_t>(kChunk, st.size - done));
      n = zip_fread(file, photo.data() + done, photo.size() - done);
      if (n <= 0) break;
      photo.resize(done + static_cast<size_t>(n));
    }
    zip_fclose(file);
    // Only a complete read counts. An empty entry never enters the loop, leaves n at 0 and is
    // rejected too.
    if (n > 0 && photo.size() == st.size) {
      ext = entryExt;
      found = true;
    }
  }
  zip_close(zip);  // also frees the source
  if (!found) error = "LIVP: 文件中没有可读取的照片";
  return found;
}

}  // namespace tkm
