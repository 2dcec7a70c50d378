#include "convert/LineBuffer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELMORA_LINE_ENDS_SSE2 1
#endif
// Where the compiler can build a function for AVX2 alone, a processor that has it searches a
// piece as two vectors, not four; the others keep the SSE2 search.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VELMORA_LINE_ENDS_AVX2 1
#endif

namespace convert {
namespace {

// The block starts at a size that costs a short scene nothing, and the line array at one
// that a batch of short lines rarely outgrows.
constexpr std::size_t kSmallestBlock = std::size_t{64} << 10;
constexpr std::size_t kFewestLines = 1024;

// The text is searched for line ends a piece of this many bytes at a time, one bit a byte.
constexpr std::size_t kPieceSize = 64;

struct LineEndBits {
  std::uint64_t cr;
  std::uint64_t lf;
};

// The CRs and LFs among the kPieceSize bytes at `bytes`: bit i stands for bytes[i].
LineEndBits LineEndsIn(const char* bytes) noexcept {
#ifdef VELMORA_LINE_ENDS_SSE2
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  LineEndBits bits{0, 0};
  for (std::size_t i = 0; i < kPieceSize; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const auto crs = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)));
    const auto lfs = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)));
    bits.cr |= std::uint64_t{crs} << i;
    bits.lf |= std::uint64_t{lfs} << i;
  }
  return bits;
#else
  LineEndBits bits{0, 0};
  for (std::size_t i = 0; i < kPieceSize; ++i) {
    bits.cr |= std::uint64_t{bytes[i] == '\r'} << i;
    bits.lf |= std::uint64_t{bytes[i] == '\n'} << i;
  }
  return bits;
#endif
}

#ifdef VELMORA_LINE_ENDS_AVX2
bool ProcessorHasAvx2() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// LineEndsIn on a processor with AVX2.
__attribute__((target("avx2"))) LineEndBits LineEndsInWithAvx2(const char* bytes) noexcept {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  auto bits = [](int lowBits, int highBits) {
    return static_cast<std::uint32_t>(lowBits) |
           (std::uint64_t{static_cast<std::uint32_t>(highBits)} << 32);
  };
  return {bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr)),
               _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr))),
          bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)),
               _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf)))};
}
#endif

// LineEndsIn for the `size` bytes at `bytes`, fewer than a piece: the bits past them are 0.
LineEndBits LineEndsInShort(const char* bytes, std::size_t size) noexcept {
  char piece[kPieceSize] = {};
  std::memcpy(piece, bytes, size);
  return LineEndsIn(piece);
}

// A piece whose bytes are all line ends of one kind, beginning a line, is that many empty
// lines: CR LF pairs, or LFs. Answers the size of its line ends, or 0 for any other piece.
std::size_t EmptyLineEndSize(const LineEndBits& bits) noexcept {
  constexpr std::uint64_t kEvenBits = 0x5555555555555555;
  if (bits.cr == kEvenBits && bits.lf == ~kEvenBits) return 2;
  if (bits.cr == 0 && bits.lf == ~std::uint64_t{0}) return 1;
  return 0;
}

// Where the line that ends at `end` of `text` ends without its trailing spaces, but not
// before `begin`.
std::size_t EndWithoutSpaces(const char* text, std::size_t begin, std::size_t end) noexcept {
  while (end > begin && text[end - 1] == ' ') --end;
  return end;
}

}  // namespace

std::size_t FindLastLineEnd(std::string_view text) noexcept {
  auto lastOf = [](const LineEndBits& bits) {
    return kPieceSize - 1 - static_cast<std::size_t>(std::countl_zero(bits.cr | bits.lf));
  };
  std::size_t end = text.size();
  for (; end >= kPieceSize; end -= kPieceSize) {
    const LineEndBits bits = LineEndsIn(text.data() + end - kPieceSize);
    if ((bits.cr | bits.lf) != 0) return end - kPieceSize + lastOf(bits);
  }
  if (end == 0) return std::string_view::npos;
  const LineEndBits bits = LineEndsInShort(text.data(), end);
  return (bits.cr | bits.lf) != 0 ? lastOf(bits) : std::string_view::npos;
}

LineBuffer& LineBuffer::operator=(LineBuffer&& other) noexcept {
  text_ = std::exchange(other.text_, nullptr);
  keptReadableEnd_ = std::exchange(other.keptReadableEnd_, nullptr);
  bounds_ = std::move(other.bounds_);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  block_ = std::move(other.block_);
  blockCapacity_ = std::exchange(other.blockCapacity_, 0);
  blockUsed_ = std::exchange(other.blockUsed_, 0);
  lastLineGoesOn_ = std::exchange(other.lastLineGoesOn_, false);
  nextByte_ = std::exchange(other.nextByte_, 0);
  commentInFront_ = std::exchange(other.commentInFront_, 0);
  return *this;
}

std::size_t LineBuffer::CountEmptyLines(std::size_t first, std::size_t last) const noexcept {
  assert(first <= last && last <= size_);
  const Offset* const bounds = bounds_.get();
  auto isEmpty = [bounds](std::size_t line) { return bounds[2 * line] == bounds[2 * line + 1]; };
  // Four lines a step while they are all empty, a line's begin and end being one: a long run
  // costs a few instructions a line.
  constexpr std::size_t kStep = 4;
  std::size_t end = first;
  auto stepIsEmpty = [bounds](std::size_t line) {
    Offset differ = 0;
    for (std::size_t i = 0; i < kStep; ++i)
      differ |= bounds[2 * (line + i)] ^ bounds[2 * (line + i) + 1];
    return differ == 0;
  };
  while (last - end >= kStep && stepIsEmpty(end)) end += kStep;
  while (end < last && isEmpty(end)) ++end;
  return end - first;
}

void LineBuffer::reserve(std::size_t lineCount) {
  if (lineCount > capacity_) GrowBounds(lineCount);
}

void LineBuffer::GrowBounds(std::size_t lineCount) {
  const std::size_t capacity = std::max({lineCount, 2 * capacity_, kFewestLines});
  auto bounds = std::make_unique_for_overwrite<Offset[]>(2 * capacity);
  std::copy_n(bounds_.get(), 2 * size_, bounds.get());
  bounds_ = std::move(bounds);
  capacity_ = capacity;
}

void LineBuffer::Reuse() noexcept {
  size_ = 0;
  blockUsed_ = 0;
  text_ = block_.get();
  lastLineGoesOn_ = false;
  nextByte_ = 0;
  commentInFront_ = 0;
}

LineBuffer LineBuffer::Copy() const {
  LineBuffer copy;
  copy.reserve(size_);
  copy.ReserveText(TextSpan());
  for (const std::string_view line : *this) copy.push_back(line);
  copy.lastLineGoesOn_ = lastLineGoesOn_;
  copy.nextByte_ = nextByte_;
  copy.commentInFront_ = commentInFront_;
  return copy;
}

void LineBuffer::push_back(std::string_view line) {
  char* room = LineRoom(line.size());
  std::copy(line.begin(), line.end(), room);
  AddWrittenLine(line.size());
}

void LineBuffer::ReserveText(std::size_t bytes) {
  if (blockCapacity_ - blockUsed_ < bytes) GrowBlock(RoomToSpare(bytes));
}

void LineBuffer::GrowBlock(std::size_t leastSize) {
  assert(size_ == 0 || text_ == block_.get());
  const std::size_t capacity =
      std::max({blockUsed_ + leastSize, 2 * blockCapacity_, kSmallestBlock});
  auto block = std::make_unique_for_overwrite<char[]>(capacity + kReadAhead);
  std::copy_n(block_.get(), blockUsed_, block.get());
  block_ = std::move(block);
  blockCapacity_ = capacity;
  text_ = block_.get();
}

void LineBuffer::AddKeptLine(std::string_view line, std::size_t readable) {
  assert(readable >= line.size());
  if (empty()) text_ = line.data();
  // In the order of the text, so that the last line ends the farthest.
  assert(empty() || line.data() >= text_ + bounds_[2 * size_ - 1]);
  keptReadableEnd_ = line.data() + readable;
  const auto begin = static_cast<std::size_t>(line.data() - text_);
  AddLine(begin, begin + line.size());
}

void LineBuffer::KeepLinesWithoutTrailingSpaces(std::string_view text, std::size_t readable) {
  assert(readable >= text.size());
  keptReadableEnd_ = text.data() + readable;
#ifdef VELMORA_LINE_ENDS_AVX2
  static const bool withAvx2 = ProcessorHasAvx2();
  if (withAvx2) return KeepLinesWithAvx2(text);
#endif
  KeepLinesFoundBy(text, [](const char* bytes) { return LineEndsIn(bytes); });
}

#ifdef VELMORA_LINE_ENDS_AVX2
// Flattened, so that the loop and its search for line ends are built for AVX2 as one.
__attribute__((target("avx2"), flatten)) void LineBuffer::KeepLinesWithAvx2(std::string_view text) {
  KeepLinesFoundBy(
      text,
      [](const char* bytes) __attribute__((target("avx2"))) { return LineEndsInWithAvx2(bytes); });
}
#endif

template <typename FindLineEnds>
[[gnu::always_inline]] inline void LineBuffer::KeepLinesFoundBy(std::string_view text,
                                                                FindLineEnds lineEndsIn) {
  assert(empty());
  text_ = text.data();
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  std::size_t count = 0;
  auto addLine = [&](std::size_t begin, std::size_t end) {
    bounds_[2 * count] = begin;
    bounds_[2 * count + 1] = EndWithoutSpaces(bytes, begin, end);
    ++count;
  };

  std::size_t begin = 0;       // where the line at hand begins
  std::uint64_t crBefore = 0;  // 1 when the byte before the piece is a CR
  for (std::size_t piece = 0; piece < size; piece += kPieceSize) {
    // A piece ends at most a line a byte, and the last line may end at the end of the text.
    if (capacity_ - count <= kPieceSize) {
      size_ = count;
      GrowBounds(count + kPieceSize + 1);
    }
    const std::size_t pieceSize = std::min(size - piece, kPieceSize);
    LineEndBits bits;
    if (pieceSize == kPieceSize) {
      bits = lineEndsIn(bytes + piece);
    } else {
      bits = LineEndsInShort(bytes + piece, pieceSize);
    }
    // A piece of empty lines alone, as long runs of them come, is told without a step a bit.
    const std::size_t emptyLineEnd = begin == piece && crBefore == 0 ? EmptyLineEndSize(bits) : 0;
    if (emptyLineEnd != 0) {
      const std::size_t lines = kPieceSize / emptyLineEnd;
      Offset* const emptyBounds = bounds_.get() + 2 * count;
      for (std::size_t line = 0; line < lines; ++line) {
        emptyBounds[2 * line] = emptyBounds[2 * line + 1] = piece + line * emptyLineEnd;
      }
      count += lines;
      begin = piece + kPieceSize;
      continue;
    }
    // Each CR ends a line, and each LF that follows no CR; a CR followed by a LF ends it
    // with both.
    std::uint64_t ends = bits.cr | (bits.lf & ~((bits.cr << 1) | crBefore));
    const bool lfAfter = piece + pieceSize < size && bytes[piece + pieceSize] == '\n';
    const std::uint64_t crLfs =
        bits.cr & ((bits.lf >> 1) | (std::uint64_t{lfAfter} << (kPieceSize - 1)));
    crBefore = bits.cr >> (kPieceSize - 1);
    for (; ends != 0; ends &= ends - 1) {
      const auto bit = static_cast<std::size_t>(std::countr_zero(ends));
      const std::size_t end = piece + bit;
      addLine(begin, end);
      begin = end + 1 + ((crLfs >> bit) & 1);
    }
  }
  if (begin < size) addLine(begin, size);
  size_ = count;
}

}  // namespace convert
