// The program's files, written once over the platform's: the safe write
// (a temporary file beside the target, written whole, moved into place)
// and its temporary file's name, and reading in blocks.
#include "system/file_system.h"

#include <algorithm>

#include "platform/process_context.h"
#include "platform/temporary_file.h"
#include "text/text_ops.h"

namespace {

using platform::FileFacts;

// Small enough to stay in cache while the bytes are used, large enough
// that each read costs little.
constexpr std::size_t kReadBlockSize = std::size_t{256} * 1024;

class RealFileReader : public FileReader {
 public:
  explicit RealFileReader(std::unique_ptr<platform::InputFile> file) : file_(std::move(file)) {}

  platform::Result<void> Read(const BytesSink& put) override {
    if (!buffer_) buffer_.reset(new char[kReadBlockSize]);
    while (true) {
      const platform::Result<std::size_t> got = file_->Read(buffer_.get(), kReadBlockSize);
      if (!got) return got.failure();
      if (*got == 0 || !put(std::string_view(buffer_.get(), *got))) return {};
    }
  }

  std::optional<std::uint64_t> Size() override { return file_->Size(); }

 private:
  std::unique_ptr<platform::InputFile> file_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

platform::Result<std::unique_ptr<FileReader>> FileSystem::OpenForReading(const std::string& path) {
  platform::Result<std::unique_ptr<platform::InputFile>> file = platform::InputFile::Open(path);
  if (!file) return file.failure();
  return std::unique_ptr<FileReader>(std::make_unique<RealFileReader>(std::move(*file)));
}

platform::Result<void> FileSystem::WriteFile(const std::string& path, const BytesSource& source,
                                             const WriteOptions& options) {
  const auto refused = [&path](const char* why) {
    return platform::Failure{"write", path, {0, why}};
  };
  const FileFacts facts = platform::LookAt(path);
  // Writing into a file its owner made read-only would fail, so it is not
  // replaced either, whoever runs the program: the superuser, whom the
  // system would let write it, respects the mark too.
  if (facts.kind == FileFacts::Kind::kFile && (facts.marked_read_only || facts.write_denied))
    return refused("sie ist schreibgeschützt");
  if (options.only_where_none && facts.kind != FileFacts::Kind::kMissing)
    return refused("der Name ist schon vergeben");
  // From here on the temporary file is removed on every way out that does
  // not give it the name, exceptions included.
  platform::Result<std::unique_ptr<platform::TemporaryFile>> created =
      platform::TemporaryFile::CreateBeside(path, facts,
                                            [&] { return TemporaryFileName(path, rules_); });
  if (!created) return created.failure();
  platform::TemporaryFile& file = **created;
  platform::Result<void> written;
  if (!source(
          [&](std::string_view piece) { return static_cast<bool>(written = file.Write(piece)); }))
    return written ? refused("ihr Text ließ sich nicht zu Ende lesen") : written;
  // A durable file's bytes reach the disk before it takes the name; the
  // move then makes the name durable too.
  if (options.durable) {
    if (platform::Result<void> flushed = file.Flush(); !flushed) return flushed;
  }
  return file.MoveIntoPlace(
      options.only_where_none ? platform::Placement::kOnlyWhereNone : platform::Placement::kReplace,
      options.durable ? platform::Durability::kOnTheDisk : platform::Durability::kAsTheSystemLikes);
}

platform::Result<void> WriteWholeFile(FileSystem& files, const std::string& path,
                                      const std::string& bytes, const WriteOptions& options) {
  return files.WriteFile(
      path, [&bytes](const BytesSink& put) { return put(bytes); }, options);
}

std::optional<FilePrefix> ReadFilePrefix(FileSystem& files, const std::string& path,
                                         std::size_t limit) {
  platform::Result<std::unique_ptr<FileReader>> file = files.OpenForReading(path);
  if (!file) return std::nullopt;
  FilePrefix prefix;
  bool cut = false;
  const platform::Result<void> read = (*file)->Read([&](std::string_view block) {
    if (block.size() > limit - prefix.bytes.size()) {
      prefix.bytes.append(block.substr(0, limit - prefix.bytes.size()));
      cut = true;
      return false;
    }
    prefix.bytes.append(block);
    return true;
  });
  if (!read) return std::nullopt;
  prefix.whole = !cut;
  return prefix;
}

std::optional<std::string> ReadFileText(FileSystem& files, const std::string& path) {
  platform::Result<std::unique_ptr<FileReader>> opened = files.OpenForReading(path);
  if (!opened) return std::nullopt;
  FileReader* const file = opened->get();
  // Room for the size it has now, so that the text is held once, but no
  // more than a large template needs: a sparse file of gigabytes whose
  // text ends at an early NUL must not ask for its whole size. A file that
  // grows meanwhile is read to its end all the same.
  constexpr std::uint64_t kFirstRoom = std::uint64_t{64} << 20;
  std::string text;
  text.reserve(static_cast<std::size_t>(std::min(file->Size().value_or(0), kFirstRoom)));
  const platform::Result<void> read = file->Read([&](std::string_view block) {
    const std::size_t nul = block.find('\0');
    text.append(block.substr(0, nul));
    return nul == std::string_view::npos;
  });
  if (!read) return std::nullopt;
  return text;
}

std::optional<std::string> TemporaryFileName(std::string_view target, const TextRules& rules) {
  // The name after the folder the temporary file goes to, by the same
  // rule: "C:\v\d/clip.avs" replaces "clip.avs".
  const LeadBytes no_lead_bytes;
  const std::string_view name = target.substr(
      FolderLength(target, rules.paths.folder_ends,
                   rules.paths.separator_may_end_a_character ? rules.lead_bytes : no_lead_bytes));
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size(); i += rules.lead_bytes.CharLength(name, i)) ++characters;
  const std::size_t length = std::clamp<std::size_t>(characters, 5, 12);
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  constexpr std::size_t kLetters = sizeof kAlphabet - 1;
  std::string temporary(rules.paths.temporary_prefix);
  unsigned char random[64];
  while (temporary.size() < length) {
    if (!platform::FillRandom(random, sizeof random)) return std::nullopt;
    // Only bytes below the largest multiple of the alphabet's size, so that
    // every letter is equally likely.
    for (const unsigned char byte : random)
      if (temporary.size() < length && byte < 256 - 256 % kLetters)
        temporary += kAlphabet[byte % kLetters];
  }
  return temporary;
}
