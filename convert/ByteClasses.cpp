#include "convert/ByteClasses.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VELMORA_CLASSIFY_BY_VECTORS 1
#endif

namespace convert {
namespace {

constexpr std::size_t kAscii = 128;

// The bytes of one class among eight bytes, given as one bit of each byte of `bits`: bit k of
// byte j of `bits` becomes bit j of the answer.
std::uint64_t GatherBit(std::uint64_t bits, std::size_t k) noexcept {
  constexpr std::uint64_t kLowBitOfEachByte = 0x0101010101010101;
  constexpr std::uint64_t kGathersIntoTopByte = 0x0102040810204080;
  return (((bits >> k) & kLowBitOfEachByte) * kGathersIntoTopByte) >> 56;
}

}  // namespace

bool ByteClassifier::Has(Way way) noexcept {
  switch (way) {
    case Way::kByTable: return true;
#ifdef VELMORA_CLASSIFY_BY_VECTORS
    case Way::kByVectors: return __builtin_cpu_supports("avx2");
    case Way::kByVectorLookups:
      return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#endif
    default: return false;
  }
}

ByteClassifier::Way ByteClassifier::FastestWay() noexcept {
  for (const Way way : {Way::kByVectorLookups, Way::kByVectors}) {
    if (Has(way)) return way;
  }
  return Way::kByTable;
}

ByteClassifier::ByteClassifier(const std::array<unsigned char, 256>& classesOf, Way way) noexcept
    : way_(way) {
  for (std::size_t byte = 0; byte < kAscii; ++byte) {
    classesOf_[byte] = classesOf[byte];
    for (std::size_t k = 0; k < ClassMasks::kClassCount; ++k) {
      if ((classesOf[byte] >> k) & 1) rowsOfColumn_[k][byte & 0x0F] |= 1u << (byte >> 4);
    }
  }
}

ClassMasks ByteClassifier::ClassifyByTable(const char* bytes) const noexcept {
  ClassMasks masks{};
  for (std::size_t i = 0; i < ClassMasks::kBlockSize; i += 8) {
    std::array<unsigned char, 8> classes;
    for (std::size_t j = 0; j < 8; ++j) {
      classes[j] = classesOf_[static_cast<unsigned char>(bytes[i + j])];
    }
    std::uint64_t bits;
    std::memcpy(&bits, classes.data(), sizeof bits);
    for (std::size_t k = 0; k < ClassMasks::kClassCount; ++k) {
      masks.ofClass[k] |= GatherBit(bits, k) << i;
    }
  }
  return masks;
}

#ifdef VELMORA_CLASSIFY_BY_VECTORS
// Thirty-two bytes at a time: each byte's low four bits pick its row set from a class's
// table, its high four bits the one row it lies in; the byte is in the class when both agree.
__attribute__((target("avx2"))) ClassMasks ByteClassifier::ClassifyByVectors(
    const char* bytes) const noexcept {
  const __m256i lowFour = _mm256_set1_epi8(0x0F);
  // Beyond ASCII the high four bits are 8 to 15: no row, so no class.
  const __m256i rowBitOfHighFour =
      _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64,
                       -128, 0, 0, 0, 0, 0, 0, 0, 0);
  __m256i tables[ClassMasks::kClassCount];  // std::array would drop the vector type's attributes
  for (std::size_t k = 0; k < ClassMasks::kClassCount; ++k) {
    tables[k] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowsOfColumn_[k].data())));
  }
  ClassMasks masks{};
  for (std::size_t half = 0; half < ClassMasks::kBlockSize; half += 32) {
    const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + half));
    const __m256i column = _mm256_and_si256(text, lowFour);
    const __m256i row = _mm256_shuffle_epi8(rowBitOfHighFour,
                                            _mm256_and_si256(_mm256_srli_epi16(text, 4), lowFour));
    for (std::size_t k = 0; k < ClassMasks::kClassCount; ++k) {
      const __m256i inClass = _mm256_and_si256(_mm256_shuffle_epi8(tables[k], column), row);
      const auto outside = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(inClass, _mm256_setzero_si256())));
      masks.ofClass[k] |= std::uint64_t{~outside} << half;
    }
  }
  return masks;
}

// Sixty-four bytes at once, on a processor that looks up 64 bytes in a 128-byte table at once:
// each ASCII byte's classes come from the table, and a byte beyond ASCII is left out.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) ClassMasks
ByteClassifier::ClassifyByVectorLookups(const char* bytes) const noexcept {
  const __m512i lowHalf = _mm512_loadu_si512(classesOf_.data());
  const __m512i highHalf = _mm512_loadu_si512(classesOf_.data() + 64);
  const __m512i text = _mm512_loadu_si512(bytes);
  const __mmask64 ascii = ~_mm512_movepi8_mask(text);
  const __m512i classes = _mm512_permutex2var_epi8(lowHalf, text, highHalf);
  ClassMasks masks{};
  for (std::size_t k = 0; k < ClassMasks::kClassCount; ++k) {
    masks.ofClass[k] =
        _mm512_mask_test_epi8_mask(ascii, classes, _mm512_set1_epi8(static_cast<char>(1 << k)));
  }
  return masks;
}
#else
// Without the vector instructions no way but the table is had (Has), so these are never asked.
ClassMasks ByteClassifier::ClassifyByVectors(const char* bytes) const noexcept {
  return ClassifyByTable(bytes);
}
ClassMasks ByteClassifier::ClassifyByVectorLookups(const char* bytes) const noexcept {
  return ClassifyByTable(bytes);
}
#endif

}  // namespace convert
