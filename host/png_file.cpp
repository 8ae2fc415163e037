/*
 * Builds a PNG image in memory from packed RGB rows and writes it to a file in one go. EncodePng
 * puts a filter byte before each row, has Deflate compress the whole and frames the parts with
 * PutChunk, which adds length and checksum. It relies on WritePng having checked the dimensions
 * against the pixel data.
 */
#include "png_file.h"

#include <zlib.h>

#include <cstdio>

namespace host {
namespace {

// Each entry is the CRC-32 effect of one byte value, worked out bit by bit on the first call. For
// 128, seven shifts bring the bit to the bottom and the eighth gives 0xEDB88320.
const uint32_t* CrcTable() {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  return table;
}

// PNG stores numbers with the high byte first: 800 becomes 00 00 03 20.
void PutU32Big(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(value >> 24);
  out.push_back((value >> 16) & 0xFF);
  out.push_back((value >> 8) & 0xFF);
  out.push_back(value & 0xFF);
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutU32Big(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers the type and the data but not the length, so start is taken after the
  // length is written.
  PutU32Big(out, Crc32(&out[start], out.size() - start));
}

// The image data as one zlib stream, deflated at the best compression:
// screenshots are mostly flat colour and shrink many times over.
bool Deflate(const std::vector<uint8_t>& raw, std::vector<uint8_t>* out) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  out->resize(size);
  if (compress2(out->data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    return false;
  // compress2 has replaced the upper bound in size with the real length; the unused rest is cut
  // off.
  out->resize(size);
  return true;
}

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc) {
  const uint32_t* table = CrcTable();
  // Inverted on entry and again on return, so the result for one block can be passed in as crc to
  // continue with the next.
  crc = ~crc;
  for (size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb) {
  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> out(kSignature, kSignature + sizeof kSignature);
  std::vector<uint8_t> header;
  PutU32Big(header, width);
  PutU32Big(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(out, "IHDR", header);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> raw;
  // One extra byte per row for the filter type: an image of 2 by 2 pixels takes 2 * (6 + 1) = 14
  // bytes.
  raw.reserve((rowBytes + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter type None
    raw.insert(raw.end(), rgb.begin() + y * rowBytes, rgb.begin() + (y + 1) * rowBytes);
  }
  std::vector<uint8_t> deflated;
  if (!Deflate(raw, &deflated)) return {};
  PutChunk(out, "IDAT", deflated);
  PutChunk(out, "IEND", {});
  return out;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  // The signs are tested before the cast, which would turn a negative width into a huge number.
  // Bytes beyond the last row are ignored.
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * height * 3)
    return false;
  const std::vector<uint8_t> png = EncodePng(width, height, rgb);
  if (png.empty()) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose comes first so that the file is closed even after a short write; it also writes out
  // buffered data, so its failure counts.
  return std::fclose(file) == 0 && written;
}

}  // namespace host
