// The program's files, written once over the platform's: the safe write
// (a temporary file beside the target, written whole, moved into place),
// and reading in blocks.
#include "system/file_system.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/temporary_file.h"
#include "system/real_system.h"
#include "system/temporary_name.h"

namespace {

using platform::FileFacts;

// Small enough to stay in cache while the bytes are used, large enough
// that each read costs little.
constexpr std::size_t kReadBlockSize = std::size_t{256} * 1024;

void Report(SystemError* error, const SystemError& what) {
  if (error) *error = what;
}

class RealFileReader : public FileReader {
 public:
  explicit RealFileReader(std::unique_ptr<platform::InputFile> file) : file_(std::move(file)) {}

  bool Read(const BytesSink& put, SystemError* error) override {
    if (!buffer_) buffer_.reset(new char[kReadBlockSize]);
    while (true) {
      const platform::Result<std::size_t> got = file_->Read(buffer_.get(), kReadBlockSize);
      if (!got) {
        Report(error, got.failure().reason);
        return false;
      }
      if (*got == 0) return true;
      if (!put(std::string_view(buffer_.get(), *got))) return false;
    }
  }

  std::optional<std::uint64_t> Size() override { return file_->Size(); }

 private:
  std::unique_ptr<platform::InputFile> file_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

bool RealFileSystem::IsExistingFile(const std::string& path) {
  return platform::IsExistingFile(path);
}

PathKind RealFileSystem::KindOf(const std::string& path) { return platform::KindOf(path); }

std::optional<std::string> RealFileSystem::FileIdentity(const std::string& path) {
  return platform::FileIdentity(path);
}

std::optional<std::string> RealFileSystem::FinalPath(const std::string& path, SystemError* error) {
  platform::Result<std::string> final_path = platform::FinalPath(path);
  if (!final_path) {
    Report(error, final_path.failure().reason);
    return std::nullopt;
  }
  return std::move(*final_path);
}

std::optional<std::vector<FolderEntry>> RealFileSystem::ListFolder(const std::string& folder,
                                                                   SystemError* error) {
  platform::Result<std::vector<FolderEntry>> entries = platform::ListFolder(folder);
  if (!entries) {
    Report(error, entries.failure().reason);
    return std::nullopt;
  }
  return std::move(*entries);
}

std::unique_ptr<FileReader> RealFileSystem::OpenForReading(const std::string& path,
                                                           SystemError* error) {
  platform::Result<std::unique_ptr<platform::InputFile>> file = platform::InputFile::Open(path);
  if (!file) {
    Report(error, file.failure().reason);
    return nullptr;
  }
  return std::make_unique<RealFileReader>(std::move(*file));
}

bool RealFileSystem::WriteFile(const std::string& path, const BytesSource& source,
                               const WriteOptions& options, SystemError* error) {
  const FileFacts facts = platform::LookAt(path);
  // Writing into a file its owner made read-only would fail, so it is not
  // replaced either, whoever runs the program: the superuser, whom the
  // system would let write it, respects the mark too.
  if (facts.kind == FileFacts::Kind::kFile && (facts.marked_read_only || facts.write_denied)) {
    Report(error, {0, "it is read-only"});
    return false;
  }
  if (options.only_where_none && facts.kind != FileFacts::Kind::kMissing) {
    Report(error, {0, "the name is taken"});
    return false;
  }
  // From here on the temporary file is removed on every way out that does
  // not give it the name, exceptions included.
  platform::Result<std::unique_ptr<platform::TemporaryFile>> created =
      platform::TemporaryFile::CreateBeside(path, facts, [&]() -> std::optional<std::string> {
        std::string name = TemporaryFileName(path, rules_);
        if (name.empty()) return std::nullopt;
        return name;
      });
  if (!created) {
    Report(error, created.failure().reason);
    return false;
  }
  platform::TemporaryFile& file = **created;
  SystemError write_error{0, "its text could not be read to the end"};
  if (!source([&](std::string_view piece) {
        const platform::Result<void> written = file.Write(piece);
        if (!written) write_error = written.failure().reason;
        return static_cast<bool>(written);
      })) {
    Report(error, write_error);
    return false;
  }
  // A durable file's bytes reach the disk before it takes the name; the
  // move then makes the name durable too.
  if (options.durable) {
    if (const platform::Result<void> flushed = file.Flush(); !flushed) {
      Report(error, flushed.failure().reason);
      return false;
    }
  }
  const platform::Result<void> placed = file.MoveIntoPlace(
      options.only_where_none ? platform::Placement::kOnlyWhereNone : platform::Placement::kReplace,
      options.durable ? platform::Durability::kOnTheDisk : platform::Durability::kAsTheSystemLikes);
  if (!placed) Report(error, placed.failure().reason);
  return static_cast<bool>(placed);
}

bool WriteWholeFile(FileSystem& files, const std::string& path, const std::string& bytes,
                    const WriteOptions& options, SystemError* error) {
  return files.WriteFile(
      path, [&bytes](const BytesSink& put) { return put(bytes); }, options, error);
}

std::optional<std::string> ReadFilePrefix(FileSystem& files, const std::string& path,
                                          std::size_t limit, bool* whole) {
  const std::unique_ptr<FileReader> file = files.OpenForReading(path);
  if (!file) return std::nullopt;
  std::string bytes;
  bool cut = false;
  const bool read = file->Read([&](std::string_view block) {
    if (block.size() > limit - bytes.size()) {
      bytes.append(block.substr(0, limit - bytes.size()));
      cut = true;
      return false;
    }
    bytes.append(block);
    return true;
  });
  if (!read && !cut) return std::nullopt;
  if (whole) *whole = !cut;
  return bytes;
}

std::optional<std::string> ReadFileText(FileSystem& files, const std::string& path) {
  const std::unique_ptr<FileReader> file = files.OpenForReading(path);
  if (!file) return std::nullopt;
  // Room for the size it has now, so that the text is held once, but no
  // more than a large template needs: a sparse file of gigabytes whose
  // text ends at an early NUL must not ask for its whole size. A file that
  // grows meanwhile is read to its end all the same.
  constexpr std::uint64_t kFirstRoom = std::uint64_t{64} << 20;
  std::string text;
  text.reserve(static_cast<std::size_t>(std::min(file->Size().value_or(0), kFirstRoom)));
  bool ended = false;
  const bool read = file->Read([&](std::string_view block) {
    const std::size_t nul = block.find('\0');
    text.append(block.substr(0, nul));
    ended = nul != std::string_view::npos;
    return !ended;
  });
  if (!read && !ended) return std::nullopt;
  return text;
}
