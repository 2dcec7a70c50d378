// floor: the fastest a one-core converter could be on this machine. Reads SCENE a piece at a
// time into one reused buffer, maps every scene byte through a 256-entry table, and writes an
// output of PAGE_BYTES bytes (each mapped piece over and over, its share of the page) as the
// converter writes a page: beside TARGET, then renamed over it. No decoding, highlighting,
// escaping or line splitting: only what any converter must do, look at every scene byte once
// and write every page byte.
//
//   floor SCENE PAGE_BYTES TARGET
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/Error.h"
#include "platform/TextOutputFile.h"

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

using Table = std::array<std::uint8_t, 256>;

// Eight bytes a round, loaded and stored as one word: the table's loads are all that is left.
void MapThroughTableByWords(const Table& table, char* text, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t in;
    std::memcpy(&in, text + i, 8);
    std::uint64_t out = 0;
    for (int k = 0; k < 8; ++k) out |= std::uint64_t{table[(in >> (8 * k)) & 0xFF]} << (8 * k);
    std::memcpy(text + i, &out, 8);
  }
  for (; i < size; ++i) text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixty-four bytes a round, on a processor that looks up 64 bytes in a 128-byte table at once:
// one lookup in each half of the table, and each byte's top bit picks between them. Answers
// how many bytes it mapped, a multiple of 64.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t MapThroughTableByVectors(
    const Table& table, char* text, std::size_t size) {
  const __m512i lowHalfA = _mm512_loadu_si512(table.data());
  const __m512i lowHalfB = _mm512_loadu_si512(table.data() + 64);
  const __m512i highHalfA = _mm512_loadu_si512(table.data() + 128);
  const __m512i highHalfB = _mm512_loadu_si512(table.data() + 192);
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m512i bytes = _mm512_loadu_si512(text + i);
    const __m512i low = _mm512_permutex2var_epi8(lowHalfA, bytes, lowHalfB);
    const __m512i high = _mm512_permutex2var_epi8(highHalfA, bytes, highHalfB);
    _mm512_storeu_si512(text + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high));
  }
  return i;
}
#endif

// The fastest way this processor has.
void MapThroughTable(const Table& table, char* text, std::size_t size) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool hasVectorLookups =
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  if (hasVectorLookups) {
    const std::size_t mapped = MapThroughTableByVectors(table, text, size);
    text += mapped;
    size -= mapped;
  }
#endif
  MapThroughTableByWords(table, text, size);
}

// Writes `piece` over and over until the page holds `pageEnd` bytes.
void WriteShare(platform::TextOutputFile& page, std::string_view piece, std::uint64_t& written,
                std::uint64_t pageEnd) {
  while (written < pageEnd) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), pageEnd - written));
    page.Write(piece.substr(0, size));
    written += size;
  }
}

void WriteFloorPage(const char* scenePath, std::uint64_t pageBytes, const char* target) {
  Table table;
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = static_cast<std::uint8_t>(b ^ 0x20);
  const std::uint64_t sceneBytes = std::filesystem::file_size(scenePath);
  std::ifstream scene(scenePath, std::ios::binary);
  platform::TextOutputFile page(target);
  std::string piece(kPiece, '\0');
  std::uint64_t read = 0, written = 0;
  while (read < sceneBytes) {
    scene.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto size = static_cast<std::size_t>(scene.gcount());
    if (size == 0) throw std::runtime_error(std::string("cannot read ") + scenePath);
    MapThroughTable(table, piece.data(), size);
    read += size;
    // The page's bytes in proportion to the scene's read so far.
    const auto pageEnd = static_cast<std::uint64_t>(static_cast<double>(pageBytes) *
                                                    static_cast<double>(read) /
                                                    static_cast<double>(sceneBytes));
    WriteShare(page, std::string_view(piece.data(), size), written,
               read == sceneBytes ? pageBytes : pageEnd);
  }
  page.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor SCENE PAGE_BYTES TARGET\n");
    return 2;
  }
  try {
    WriteFloorPage(argv[1], std::strtoull(argv[2], nullptr, 10), argv[3]);
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "floor: %s: %s (error %d)\n", error.Source().c_str(),
                 error.Description().c_str(), error.Number());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "floor: %s\n", error.what());
    return 1;
  }
  return 0;
}
