// The host's PNG writer: the file is read back chunk by chunk, every CRC
// checked, the image data inflated with zlib and compared row by row; a flat
// screenshot must come out deflated, far smaller than its pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/png_file.h"
#include "wine/wine_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// PNG numbers are big-endian: 00 00 02 80 reads as 640. The cast keeps a first byte of 0x80 or
// more from being shifted into the sign bit of an int.
uint32_t BigU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

struct Chunk {
  std::string type;
  Bytes data;
};

// Splits a PNG into its chunks; fails the test on a bad signature or CRC.
std::vector<Chunk> ReadChunks(const Bytes& png) {
  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<Chunk> chunks;
  // The size is tested first, so the comparison cannot read past a short buffer.
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) {
    ADD_FAILURE() << "no PNG signature";
    return chunks;
  }
  size_t at = 8;
  // A chunk takes 12 bytes besides its data: length, type and CRC, four each.
  while (at + 12 <= png.size()) {
    const uint32_t length = BigU32(&png[at]);
    if (at + 12 + length > png.size()) {
      ADD_FAILURE() << "chunk at " << at << " runs past the end";
      break;
    }
    Chunk c{std::string(png.begin() + at + 4, png.begin() + at + 8),
            Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)};
    // The CRC covers type and data but not the length field, so an empty chunk such as IEND still
    // has four bytes to check.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[at + 4], 4 + length));
    EXPECT_EQ(crc, BigU32(&png[at + 8 + length])) << "CRC of " << c.type;
    chunks.push_back(c);
    at += 12 + length;
  }
  EXPECT_EQ(png.size(), at) << "bytes after the last chunk";
  return chunks;
}

// Rows with a filter byte each, as the writer lays them out.
Bytes FilteredRows(int width, int height, const Bytes& rgb) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    // Filter type 0 leaves a row as it is. The comparison therefore holds only while the writer
    // uses type 0 for every row.
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + y * width * 3, rgb.begin() + (y + 1) * width * 3);
  }
  return raw;
}

Bytes FlatWithStripe(int width, int height) {
  Bytes rgb(static_cast<size_t>(width) * height * 3, 0xF0);
  // Changes only the first byte of each pixel in the middle row, so the picture is flat but a
  // misplaced row would still be noticed.
  for (int x = 0; x < width; ++x) rgb[(height / 2 * width + x) * 3] = 0x10;
  return rgb;
}

Bytes Noise(int width, int height) {
  Bytes rgb(static_cast<size_t>(width) * height * 3);
  // A fixed start value gives the same bytes on every run. The top byte is taken because the low
  // bits of such a generator repeat after short periods.
  uint32_t state = 12345;
  for (uint8_t& b : rgb) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return rgb;
}

struct ImageCase {
  const char* name;
  int width, height;
  Bytes rgb;
  double largestRatio;  // IDAT bytes / filtered row bytes at most
};

TEST(PngFile, ImageDataInflatesBackToThePixels) {
  // The limits follow from the row bytes. One pixel makes 1 + 3 = 4 bytes, which zlib's own header
  // and checksum outweigh, hence 20.0. Noise makes 31 * 292 = 9052 bytes that hardly shrink, so
  // about 90 bytes may be added.
  const std::vector<ImageCase> cases = {
      // name, width, height, pixels, largest IDAT/raw ratio
      {"flat screenshot", 640, 480, FlatWithStripe(640, 480), 0.05},
      {"one pixel", 1, 1, Bytes{1, 2, 3}, 20.0},
      {"noise", 97, 31, Noise(97, 31), 1.01},
      // More than one stored block's worth of rows.
      {"tall flat", 3, 30000, FlatWithStripe(3, 30000), 0.05},
  };
  for (const ImageCase& c : cases) {
    const std::vector<Chunk> chunks = ReadChunks(host::EncodePng(c.width, c.height, c.rgb));
    // Guards the indexes below, and also requires all image data in a single IDAT chunk.
    ASSERT_EQ(3u, chunks.size()) << c.name;
    EXPECT_EQ("IHDR", chunks[0].type) << c.name;
    EXPECT_EQ(static_cast<uint32_t>(c.width), BigU32(&chunks[0].data[0])) << c.name;
    EXPECT_EQ(static_cast<uint32_t>(c.height), BigU32(&chunks[0].data[4])) << c.name;
    EXPECT_EQ("IDAT", chunks[1].type) << c.name;
    EXPECT_EQ("IEND", chunks[2].type) << c.name;

    const Bytes expected = FilteredRows(c.width, c.height, c.rgb);
    // The 16 spare bytes let a slightly too long result inflate and be reported with its size,
    // instead of ending as a zlib buffer error.
    Bytes inflated(expected.size() + 16);
    // Holds the capacity going in and the number of bytes written coming out.
    uLongf size = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(Z_OK, uncompress(inflated.data(), &size, chunks[1].data.data(),
                               static_cast<uLong>(chunks[1].data.size()))) << c.name;
    inflated.resize(size);
    EXPECT_TRUE(inflated == expected) << c.name << ": inflated " << size << " bytes, expected "
                                      << expected.size();
    const double ratio = static_cast<double>(chunks[1].data.size()) / expected.size();
    EXPECT_LE(ratio, c.largestRatio) << c.name << ": IDAT " << chunks[1].data.size() << " of "
                                     << expected.size() << " bytes";
  }
}

TEST(PngFile, WritePngWritesTheEncodedBytesAndRefusesBadSizes) {
  wine_test::TempFolder folder;
  const std::string path = folder.File("shot.png");
  const Bytes rgb = FlatWithStripe(40, 30);
  ASSERT_TRUE(host::WritePng(path, 40, 30, rgb));
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, file);
  // Far more than the file needs, as 40 x 30 pixels make only 30 * 121 = 3630 row bytes. A file
  // that did not fit would be cut and fail the comparison.
  Bytes written(100000);
  written.resize(std::fread(written.data(), 1, written.size(), file));
  std::fclose(file);
  EXPECT_TRUE(written == host::EncodePng(40, 30, rgb));

  struct {
    int width, height;
    // Counts bytes, not pixels: 40 * 30 * 3 = 3600 is the right length, and 3599 is one byte
    // short.
    size_t pixels;
  } refused[] = {{0, 30, 3600}, {40, 0, 3600}, {40, 30, 3599}, {-1, 30, 3600}};
  for (const auto& r : refused)
    EXPECT_FALSE(host::WritePng(folder.File("bad.png"), r.width, r.height, Bytes(r.pixels)))
        << r.width << "x" << r.height << " with " << r.pixels << " bytes";
}

}  // namespace
