// Sorts sixty-four bytes of text at once into classes of ASCII bytes, a bit a byte for each
// class: the highlighter then finds its words and operators among the masks' bits instead of
// asking about every byte in turn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace convert {

// The masks of one block of bytes: bit i of ofClass[k] is set when byte i is in class k.
struct ClassMasks {
  static constexpr std::size_t kBlockSize = 64;
  // As many as the highlighter needs; at most eight, the bits of a byte.
  static constexpr std::size_t kClassCount = 6;
  std::array<std::uint64_t, kClassCount> ofClass;
};

class ByteClassifier {
 public:
  // How the bytes are sorted: each way gives the same masks, the later ones faster where the
  // processor has them.
  enum class Way : unsigned char {
    kByTable,          // any processor: a table lookup a byte
    kByVectors,        // x86-64 with AVX2: 32 bytes at a time
    kByVectorLookups,  // x86-64 with AVX-512 VBMI: 64 bytes at a time
  };
  // The fastest way this processor has.
  static Way FastestWay() noexcept;
  // Whether this processor has `way`.
  static bool Has(Way way) noexcept;

  // Puts no byte in any class.
  ByteClassifier() noexcept = default;
  // `classesOf[byte]` holds the classes of each ASCII byte, bit k for class k; a byte beyond
  // ASCII is in none, whatever the table says of it. `way` must be one the processor has.
  explicit ByteClassifier(const std::array<unsigned char, 256>& classesOf,
                          Way way = FastestWay()) noexcept;

  // The masks of the kBlockSize bytes at `bytes`, which must all be readable. Inline, so that
  // the caller calls the way itself: a call through one more function cost it a dozen
  // instructions a block, saving and restoring the registers that the table's way needs.
  ClassMasks Classify(const char* bytes) const noexcept {
    switch (way_) {
      case Way::kByVectorLookups: return ClassifyByVectorLookups(bytes);
      case Way::kByVectors: return ClassifyByVectors(bytes);
      default: return ClassifyByTable(bytes);
    }
  }

 private:
  ClassMasks ClassifyByTable(const char* bytes) const noexcept;
  ClassMasks ClassifyByVectors(const char* bytes) const noexcept;
  ClassMasks ClassifyByVectorLookups(const char* bytes) const noexcept;

  Way way_ = Way::kByTable;

  std::array<unsigned char, 256> classesOf_{};
  // For each class, indexed by a byte's low four bits: the bit h set when the byte with high
  // four bits h (0 to 7) is in the class. A byte is in it when its row holds its column.
  std::array<std::array<unsigned char, 16>, ClassMasks::kClassCount> rowsOfColumn_{};
};

}  // namespace convert
