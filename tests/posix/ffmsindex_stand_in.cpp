// ffmsindex as the POSIX stand-ins act it (tests/support/indexer_models.h):
// its words read as Debian's ffmsindex reads them, its messages on standard
// output, its index written, its exit code.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/indexer_models.h"

namespace {

class PosixFiles : public indexer_models::ToolFiles {
 public:
  bool Readable(const std::string& path) override { return Read(path).has_value(); }
  std::optional<std::string> Read(const std::string& path) override {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(4096, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }
  bool Write(const std::string& path, const std::string& bytes) override {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) &&
           out.flush();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  PosixFiles files;
  const indexer_models::Act act = indexer_models::ActAsFfmsindex(words, files);
  std::cout << act.output << std::flush;
  return act.exit_code;
}
