#include "base/core/zip_archive.h"

#include <zip.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// The entries of an archive held in memory: (name, content).
std::vector<std::pair<std::string, std::string>> ReadBack(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> out;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (za == nullptr) {
    zip_source_free(src);
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    std::string content(static_cast<size_t>(st.size), '\0');
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, content.data(), content.size());
    zip_fclose(f);
    out.emplace_back(st.name, content);
  }
  zip_close(za);
  return out;
}

TEST(CompressZip, OneDeflatedEntryWithoutTime) {
  std::string csv;
  for (int i = 0; i < 1000; ++i) csv += "2024-03,ecs,12.5\n";
  auto zipped = CompressZip("bill-2024-03.csv", csv);
  ASSERT_TRUE(zipped) << zipped.error().Text();
  const std::string& b = *zipped;
  ASSERT_GT(b.size(), 30u);
  EXPECT_EQ(b.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(U16(b, 8), 8);      // deflate
  EXPECT_EQ(U16(b, 10), 0);     // 00:00:00
  EXPECT_EQ(U16(b, 12), 0x21);  // 1980-01-01, the format's earliest day
  EXPECT_LT(b.size(), csv.size() / 10);
  auto entries = ReadBack(b);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "bill-2024-03.csv");
  EXPECT_EQ(entries[0].second, csv);
  // The same input gives the same bytes.
  EXPECT_EQ(CompressZip("bill-2024-03.csv", csv).value(), b);
}

TEST(CompressZip, EmptyContent) {
  auto zipped = CompressZip("empty.txt", "");
  ASSERT_TRUE(zipped);
  auto entries = ReadBack(*zipped);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second, "");
}

}  // namespace
}  // namespace nurv::base
