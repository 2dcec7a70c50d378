// floor: the fastest a one-core converter could be on this machine. Reads SCENE, maps every
// byte through a 256-entry table into an output of PAGE_BYTES bytes (the scene's bytes over
// and over) and writes it as the converter writes a page: beside TARGET, then renamed over
// it. No highlighting, no escaping, no line splitting: only the reading, a pass over every
// output byte and the writing that any converter must do.
//
//   floor SCENE PAGE_BYTES TARGET
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/FileSystemObject.h"
#include "platform/TextOutputFile.h"

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

std::string ReadScene(const std::string& path) {
  platform::TextFileReader reader(path);
  std::string text;
  while (reader.ReadPiece(kChunk, text) == platform::TextFileReader::Piece::Text) {
  }
  return text;
}

// Eight bytes a round, so that the loop costs little beside the table's loads and stores.
void MapThroughTable(const std::array<char, 256>& table, const char* in, std::size_t size,
                     char* out) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    for (std::size_t k = 0; k < 8; ++k) out[i + k] = table[static_cast<unsigned char>(in[i + k])];
  }
  for (; i < size; ++i) out[i] = table[static_cast<unsigned char>(in[i])];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor SCENE PAGE_BYTES TARGET\n");
    return 2;
  }
  std::array<char, 256> table;
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = static_cast<char>(b ^ 0x20);
  try {
    const std::string scene = ReadScene(argv[1]);
    const std::size_t pageBytes = std::strtoull(argv[2], nullptr, 10);
    platform::TextOutputFile page(argv[3]);
    std::string chunk(kChunk, '\0');
    std::size_t from = 0;  // where in the scene the next output byte comes from
    for (std::size_t written = 0; written < pageBytes && !scene.empty();) {
      const std::size_t size = std::min(kChunk, pageBytes - written);
      for (std::size_t filled = 0; filled < size;) {
        const std::size_t run = std::min(size - filled, scene.size() - from);
        MapThroughTable(table, scene.data() + from, run, chunk.data() + filled);
        filled += run;
        from = from + run == scene.size() ? 0 : from + run;
      }
      page.Write(std::string_view(chunk).substr(0, size));
      written += size;
    }
    page.Commit();
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "floor: %s: %s (error %d)\n", error.Source().c_str(),
                 error.Description().c_str(), error.Number());
    return 1;
  }
  return 0;
}
