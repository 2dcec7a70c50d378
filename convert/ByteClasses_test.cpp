#include "convert/ByteClasses.h"

#include <gtest/gtest.h>

#include <random>

namespace convert {
namespace {

// Byte by byte, what the masks must say: the class bits of an ASCII byte, none beyond ASCII.
ClassMasks ExpectedMasks(const std::array<unsigned char, 256>& classesOf, const char* bytes) {
  ClassMasks masks{};
  for (std::size_t i = 0; i < ClassMasks::kBlockSize; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    for (std::size_t k = 0; k < ClassMasks::kClassCount; ++k) {
      if (byte < 0x80 && ((classesOf[byte] >> k) & 1)) masks.ofClass[k] |= std::uint64_t{1} << i;
    }
  }
  return masks;
}

// Random tables give every byte every mix of classes, bytes beyond ASCII included, which the
// table marks too but which must land in none; each way this processor has, in turn.
TEST(ByteClassifierTest, EveryByteLandsInTheClassesItsTableEntryGivesInEveryWay) {
  using Way = ByteClassifier::Way;
  for (const Way way : {Way::kByTable, Way::kByVectors, Way::kByVectorLookups}) {
    if (!ByteClassifier::Has(way)) continue;
    std::mt19937 random(20261226);
    for (int round = 0; round < 200; ++round) {
      std::array<unsigned char, 256> classesOf;
      for (unsigned char& entry : classesOf) entry = static_cast<unsigned char>(random());
      const ByteClassifier classifier(classesOf, way);
      std::array<char, ClassMasks::kBlockSize> block;
      for (char& byte : block) byte = static_cast<char>(random());
      const ClassMasks got = classifier.Classify(block.data());
      const ClassMasks expected = ExpectedMasks(classesOf, block.data());
      for (std::size_t k = 0; k < ClassMasks::kClassCount; ++k) {
        EXPECT_EQ(got.ofClass[k], expected.ofClass[k])
            << "way " << static_cast<int>(way) << ", class " << k << ", round " << round;
      }
    }
  }
}

TEST(ByteClassifierTest, ADefaultClassifierPutsNoByteInAnyClass) {
  std::array<char, ClassMasks::kBlockSize> block;
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 4);
  const ClassMasks masks = ByteClassifier().Classify(block.data());
  for (const std::uint64_t mask : masks.ofClass) EXPECT_EQ(mask, 0u);
}

}  // namespace
}  // namespace convert
