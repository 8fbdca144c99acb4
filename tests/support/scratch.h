#pragma once

// A fresh folder for a test on the real system, removed with all it holds
// when the object goes. Portable: the system's temporary folder and a
// random name.

#include <filesystem>
#include <random>
#include <string>

namespace test_files {

class Scratch {
 public:
  explicit Scratch(const std::string& prefix) {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
      const std::filesystem::path path = base / (prefix + "-" + std::to_string(random()));
      if (std::filesystem::create_directory(path) || attempt > 100) {
        path_ = std::filesystem::canonical(path).string();
        break;
      }
    }
    path_ += static_cast<char>(std::filesystem::path::preferred_separator);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // The folder's path, ending in the separator.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace test_files
