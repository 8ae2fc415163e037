// A minimal PNG writer for screenshots: 24-bit RGB, no filtering, the image
// data deflated with zlib (linked statically into the host).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0);

// rgb: height rows of width RGB triples, top row first. Empty when zlib
// fails (out of memory).
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb);
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace host
