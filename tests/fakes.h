#pragma once

// In-memory stand-ins for the system services, recording what the program
// asked of them. They behave as the real ones do where the contract tables
// (system/*_contract_test.cpp) hold them to it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "system/system.h"
#include "tests/text_fixtures.h"
#include "text/text_ops.h"

// Everything reader hands over from where it stands; nullopt when it failed.
inline std::optional<std::string> ReadThrough(FileReader* reader) {
  std::string bytes;
  if (!reader || !reader->Read([&bytes](std::string_view block) {
        bytes += block;
        return true;
      }))
    return std::nullopt;
  return bytes;
}

// The file opened for reading; nullptr where it could not be.
inline std::unique_ptr<FileReader> OpenedForReading(FileSystem& files, const std::string& path) {
  platform::Result<std::unique_ptr<FileReader>> reader = files.OpenForReading(path);
  return reader ? std::move(*reader) : nullptr;
}

// Hands over a copy of a file's bytes, taken when it was opened, in small
// blocks: lines then cross blocks as they do in large files.
class MemoryFileReader : public FileReader {
 public:
  MemoryFileReader(std::string bytes, std::size_t block_size)
      : bytes_(std::move(bytes)), block_size_(block_size) {}
  platform::Result<void> Read(const BytesSink& put) override {
    while (at_ < bytes_.size()) {
      const std::string_view block = std::string_view(bytes_).substr(at_, block_size_);
      at_ += block.size();
      if (!put(block)) break;
    }
    return {};
  }
  std::optional<std::uint64_t> Size() override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t block_size_;
  std::size_t at_ = 0;
};

// A path's folder part, up to and including its last "\" or "/".
inline std::string FakeFolderOf(const std::string& path) {
  return path.substr(0, FolderLength(path, "\\/"));
}

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem() : FileSystem(TextRules{}) {}
  std::map<std::string, std::string> files;
  // Folders, where any are named: a file can then only be written into one
  // of them, and never in a folder's place.
  std::set<std::string> folders;
  std::set<std::string> others;       // neither file nor folder: pipes, devices
  std::set<std::string> unreadable;   // exist, but reading fails
  std::set<std::string> unwritable;   // writing fails
  std::set<std::string> read_only;    // a write is refused
  std::vector<std::string> written;   // paths, in the order written
  std::map<std::string, int> opened;  // how often each path was opened for reading
  std::size_t read_block_size = 3;    // of the files opened for reading
  // Files that another program creates just before this one tries to.
  std::map<std::string, std::string> created_meanwhile;
  // Symbolic links: each path leads to the full path it names. What is
  // read through one is what it leads to; a file written by its name
  // replaces it.
  std::map<std::string, std::string> links;

  // path with every link followed (as far as a system would go).
  std::string Followed(std::string path) const {
    for (int hops = 0; hops < 40 && links.count(path); ++hops) path = links.at(path);
    return path;
  }

  bool IsExistingFile(const std::string& asked) override {
    return files.count(Followed(asked)) > 0;
  }
  PathKind KindOf(const std::string& asked) override {
    const std::string path = Followed(asked);
    if (files.count(path)) return PathKind::kFile;
    if (folders.count(path) || folders.count(path + "\\") || folders.count(path + "/"))
      return PathKind::kFolder;
    if (others.count(path)) return PathKind::kOther;
    return PathKind::kMissing;
  }
  // Names of one file: each maps to the name that is its identity.
  std::map<std::string, std::string> same_file;
  std::optional<std::string> FileIdentity(const std::string& asked) override {
    const std::string path = Followed(asked);
    if (!files.count(path)) return std::nullopt;
    const auto other = same_file.find(path);
    return other == same_file.end() ? path : other->second;
  }
  // Each file's stamp, by its identity: a new identity with each write
  // (the safe write makes a new file), the times a counter that moves with
  // each write and with Touch. A file's bytes set by hand count as written
  // when its stamp is next asked for.
  struct FakeStamp {
    std::string identity, bytes;
    std::int64_t modified = 0, changed = 0;
  };
  std::map<std::string, FakeStamp> stamps;
  std::int64_t clock = 0;
  int identities = 0;
  std::optional<platform::FileStamp> StampOf(const std::string& asked) override {
    const std::optional<std::string> identity = FileIdentity(asked);
    if (!identity) return std::nullopt;
    const std::string& bytes = files[Followed(asked)];
    const auto known = stamps.find(*identity);
    if (known == stamps.end() || known->second.bytes != bytes) Stamp(*identity, bytes);
    const FakeStamp& stamp = stamps[*identity];
    return platform::FileStamp{stamp.identity, bytes.size(), stamp.modified, stamp.changed};
  }
  // The file's times moved, as a write in place or touch moves them.
  void Touch(const std::string& path) {
    StampOf(path);
    FakeStamp& stamp = stamps[*FileIdentity(path)];
    stamp.modified = stamp.changed = ++clock;
  }
  void Stamp(const std::string& identity, const std::string& bytes) {
    stamps[identity] = {"1:" + std::to_string(++identities), bytes, ++clock, clock};
  }
  // Folders of this user's alone, as a path names them.
  std::set<std::string> private_folders;
  bool IsPrivateFolder(const std::string& path) override {
    return links.count(path) == 0 && private_folders.count(path) > 0;
  }
  // The long name of a file the system also names by a short one: each
  // path given maps to the last name it keeps in full.
  std::map<std::string, std::string> long_names;
  std::optional<std::string> LongNameOf(const std::string& path) override {
    const auto found = long_names.find(path);
    if (found == long_names.end()) return std::nullopt;
    return found->second;
  }
  // The longest name a file may have, in bytes, in every folder; a longer
  // one cannot be written.
  std::size_t longest_name = 255;
  std::size_t LongestNameIn(const std::string&) override { return longest_name; }
  std::size_t NameLength(std::string_view name) override { return name.size(); }
  // The files and folders directly in folder; folders are named with their
  // final separator.
  platform::Result<std::vector<FolderEntry>> ListFolder(const std::string& folder) override {
    std::string prefix = folder;
    if (prefix.empty() || (prefix.back() != '\\' && prefix.back() != '/')) prefix += '\\';
    if (!folders.count(prefix)) return platform::Failure{"list", folder, {0, "no such folder"}};
    std::vector<FolderEntry> entries;
    auto add = [&](const std::string& path, PathKind kind) {
      if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return;
      std::string name = path.substr(prefix.size());
      if (kind == PathKind::kFolder) name.pop_back();
      if (name.find_first_of("\\/") != std::string::npos) return;  // deeper
      entries.push_back({Argument(name), kind});
    };
    for (const auto& [path, bytes] : files) add(path, PathKind::kFile);
    for (const std::string& path : folders) add(path, PathKind::kFolder);
    return entries;
  }
  platform::Result<std::string> FinalPath(const std::string& asked) override {
    const std::string path = Followed(asked);
    if (KindOf(path) == PathKind::kFile || KindOf(path) == PathKind::kFolder) return path;
    return platform::Failure{"follow the links of", asked, {0, "no such file"}};
  }
  platform::Result<std::unique_ptr<FileReader>> OpenForReading(const std::string& asked) override {
    ++opened[asked];
    const std::string path = Followed(asked);
    if (!files.count(path) || unreadable.count(path))
      return platform::Failure{"open", asked, {0, "cannot be read"}};
    return std::unique_ptr<FileReader>(
        std::make_unique<MemoryFileReader>(files[path], read_block_size));
  }
  platform::Result<void> WriteFile(const std::string& path, const BytesSource& source,
                                   const WriteOptions& options) override {
    auto fail = [&path](const char* why) { return platform::Failure{"write", path, {0, why}}; };
    if (unwritable.count(path)) return fail("cannot be written");
    if (path.size() - FakeFolderOf(path).size() > longest_name) return fail("File name too long");
    if (!folders.empty() && (!folders.count(FakeFolderOf(path)) || folders.count(path + "\\") ||
                             folders.count(path + "/")))
      return fail("no such folder");
    if (read_only.count(path) && files.count(path)) return fail("sie ist schreibgeschützt");
    if (options.only_where_none) {
      const auto other = created_meanwhile.find(path);
      if (other != created_meanwhile.end()) files[path] = other->second;
      if (files.count(path) || links.count(path)) return fail("der Name ist schon vergeben");
    }
    std::string bytes;
    if (!source([&bytes](std::string_view piece) {
          bytes += piece;
          return true;
        }))
      return fail("ihr Text ließ sich nicht zu Ende lesen");
    links.erase(path);
    files[path] = bytes;
    Stamp(*FileIdentity(path), bytes);
    written.push_back(path);
    return {};
  }
};

// Turns that are taken at once, or after a wait where another start is
// said to hold one; records each take and give back, and whether a turn
// is held now.
class RecordingTurns : public Turns {
 public:
  bool busy = false;                 // another start has the turn: Take waits
  Refusal refusal = Refusal::kNone;  // what Take answers
  std::vector<std::string> events;   // "take <video>", "waits", "give back", in order
  bool held = false;
  std::function<void()> meanwhile;  // what another start does while this one waits
  std::function<void()> on_give_back;

  Refusal Take(const std::string& video, const std::function<void()>& on_waiting) override {
    events.push_back("take " + video);
    if (refusal != Refusal::kNone) return refusal;
    if (busy && on_waiting) {
      events.push_back("waits");
      on_waiting();
      if (meanwhile) meanwhile();
    }
    held = true;
    return Refusal::kNone;
  }
  void GiveBack() override {
    if (held && on_give_back) on_give_back();
    events.push_back("give back");
    held = false;
  }
};

// A tool's end: it exited with code, or (POSIX) a signal ended it.
inline platform::ToolEnd ExitedWith(std::int32_t code) {
  platform::ToolEnd end;
  end.code = code;
  return end;
}
inline platform::ToolEnd SignalledBy(std::int32_t signal) {
  platform::ToolEnd end;
  end.how = platform::ToolEnd::How::kSignalled;
  end.code = signal;
  return end;
}

// Runs and starts the tools that lie in a MemoryFileSystem, as a Windows
// system would, recording how, and ending each run as told.
class FakeTools : public Tools {
 public:
  struct Ran {
    std::string program, parameters;
    bool in_turn = false;  // run while the start held its turn (not compared)
    bool operator==(const Ran& other) const {
      return program == other.program && parameters == other.parameters;
    }
  };
  struct Started {
    std::string program, parameters, directory;
    bool in_turn = false;  // started while the start held its turn
  };

  explicit FakeTools(MemoryFileSystem& files, const RecordingTurns* turns = nullptr)
      : Tools(kWindowsPaths), files_(files), turns_(turns) {}

  std::int32_t exit_code = 0;                                // of every run not in endings
  std::map<std::string, platform::ToolEnd> endings;          // by tool path
  std::map<std::string, platform::SystemError> unstartable;  // by tool path: why not
  std::map<std::string, std::string> registered;             // bare name -> path the system keeps
  std::vector<std::string> search_path;                      // folders, each ending in "\\"
  bool start_succeeds = true;                                // the system starts what was found
  // As on Windows: a command interpreter runs every .cmd, .bat and .lnk,
  // and the shell may hand it every start but an .exe or a .com.
  bool command_scripts = true;
  // What each tool (by path) writes while it runs, piece by piece; all of
  // it is heard, and then the hearing is told once that time passes.
  std::map<std::string, std::vector<std::pair<platform::Stream, std::string>>> writes;
  // What each tool (by path) does to the files while it runs.
  std::map<std::string, std::function<void()>> does;
  std::vector<Ran> ran;
  std::vector<Started> started;

  // The Windows parameter text is recorded, as the tool would get it.
  platform::Result<platform::ToolEnd> RunAndWait(const std::string& program,
                                                 const platform::ToolCommand& command,
                                                 platform::Hearing& hearing) override {
    if (!files_.IsExistingFile(program))
      return platform::Failure{"start", program, {0, "no such program"}};
    const auto refused = unstartable.find(program);
    if (refused != unstartable.end()) return platform::Failure{"start", program, refused->second};
    ran.push_back({program, command.parameter_text, InTurn()});
    if (does.count(program)) does[program]();
    for (const auto& [stream, piece] : writes[program]) hearing.Heard(stream, piece);
    hearing.Meanwhile();
    const auto ending = endings.find(program);
    return ending != endings.end() ? ending->second : ExitedWith(exit_code);
  }
  platform::Result<void> Start(const std::string& program, const platform::ToolCommand& command,
                               const std::string& directory) override {
    if (!start_succeeds) return platform::Failure{"start", program, {0, "cannot be started"}};
    started.push_back({program, command.parameter_text, directory, InTurn()});
    return {};
  }
  Starter StarterOf(const std::string& path, Verb verb) override {
    if (!command_scripts) return Starter::kDirect;
    if (verb == Verb::kRun)
      return EndsWith(path, ".cmd") || EndsWith(path, ".bat") || EndsWith(path, ".lnk")
                 ? Starter::kCommandInterpreter
                 : Starter::kDirect;
    return EndsWith(path, ".exe") || EndsWith(path, ".com") ? Starter::kDirect
                                                            : Starter::kExpandingShell;
  }
  std::optional<std::string> Find(const std::string& program,
                                  const std::string& directory) override {
    if (program.empty()) return std::nullopt;
    std::optional<std::string> path;
    if (IsFull(program)) {
      path = program;
    } else if (program.find_first_of("\\/") != std::string::npos) {
      path = directory + program;
    } else if (files_.IsExistingFile(directory + program)) {
      path = directory + program;
    } else if (registered.count(program)) {
      path = registered[program];
    } else {
      for (const std::string& folder : search_path)
        if (files_.IsExistingFile(folder + program)) {
          path = folder + program;
          break;
        }
    }
    if (path && files_.IsExistingFile(*path)) return path;
    return std::nullopt;
  }
  std::vector<std::string> FullSearchFolders() override {
    std::vector<std::string> full;
    for (const std::string& folder : search_path)
      if (IsFull(folder)) full.push_back(folder);
    return full;
  }
  std::optional<std::string> FindInFullSearchFolders(const std::string& program) override {
    if (program.empty() || program.find_first_of("\\/") != std::string::npos) return std::nullopt;
    for (const std::string& folder : FullSearchFolders())
      if (files_.IsExistingFile(folder + program)) return folder + program;
    return std::nullopt;
  }

 private:
  static bool EndsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    return EqualsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
  }
  static bool IsFull(const std::string& path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'));
  }

  bool InTurn() const { return turns_ && turns_->held; }

  MemoryFileSystem& files_;
  const RecordingTurns* turns_;
};

inline void PrintTo(const FakeTools::Ran& run, std::ostream* out) {
  *out << "{" << run.program << " | " << run.parameters << "}";
}

class ScriptedUserInterface : public UserInterface {
 public:
  struct Box {
    std::string caption, text;
  };
  bool answer_yes = false;
  std::vector<Box> notices, questions;
  std::vector<std::string> failures;     // the long line of each beep
  std::vector<std::string> short_lines;  // its short line, as the desktop would show it
  std::vector<FailureWords> words;       // its words as given
  int beeps = 0;
  // What the progress calls said, in order: "<video>", "<video> 42%",
  // "waiting <video> 3", "finished 2" (with the videos taken).
  std::vector<std::string> progress;
  int keep_ups = 0;  // calls of KeepUp

  void ShowNotice(const std::string& caption, const std::string& text) override {
    notices.push_back({caption, text});
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    questions.push_back({caption, text});
    return answer_yes;
  }
  void SignalFailure(const FailureWords& given) override {
    failures.push_back(given.long_line);
    short_lines.push_back(ShortLine(given, kShortLineBudget, Width::kCharacters));
    words.push_back(given);
    ++beeps;
  }
  void ShowProgress(const std::string& video, std::optional<int> percent) override {
    progress.push_back(percent ? video + " " + std::to_string(*percent) + "%" : video);
  }
  void KeepUp() override { ++keep_ups; }
  void ShowWaiting(const std::string& video, std::size_t videos) override {
    progress.push_back("waiting " + video + " " + std::to_string(videos));
  }
  void Finish(std::size_t videos) override {
    progress.push_back("finished " + std::to_string(videos));
  }
};

// Keeps every line the program writes to its log.
class RecordingEventLog : public EventLog {
 public:
  std::vector<std::string> lines;
  void Write(std::string_view utf8_line) override { lines.emplace_back(utf8_line); }
};

// What the program learns at its start, as a test sets it. A relative path
// is made full against current_directory as Windows folds one: "a.mkv" and
// "C:a.mkv" inside it, "\\a.mkv" at the root of its drive, "D:a.mkv" at the
// root of D: (no other drive has a current folder here).
struct FixedStartup : Startup {
  std::optional<std::string> current_directory = "C:\\v\\";  // nullopt: cannot be named

  FixedStartup() {
    own_path = "C:\\Tools\\Vidbinder.exe";
    full_path_of = [this](const std::string& relative) -> std::optional<std::string> {
      if (!current_directory) return std::nullopt;
      const std::string drive = current_directory->substr(0, 2);
      if (relative.size() >= 2 && relative[1] == ':') {
        if (EqualsIgnoringAsciiCase(relative.substr(0, 2), drive))
          return *current_directory + relative.substr(2);
        return relative.substr(0, 2) + "\\" + relative.substr(2);
      }
      if (!relative.empty() && (relative[0] == '\\' || relative[0] == '/')) return drive + relative;
      return *current_directory + relative;
    };
  }
  FixedStartup(const FixedStartup&) = delete;
  FixedStartup& operator=(const FixedStartup&) = delete;
};

// A fake system with a program at C:\Tools\Vidbinder.exe and the AVI
// wrapper makeAVIS.exe beside it, its record of kept indexes at
// kKeptIndexesPath.
struct FakeSystem {
  static constexpr char kKeptIndexesPath[] =
      "C:\\Users\\u\\AppData\\Local\\Vidbinder\\kept-indexes";
  FakeSystem() { files.files["C:\\Tools\\makeAVIS.exe"] = "exe"; }
  MemoryFileSystem files;
  RecordingTurns turns;
  FakeTools tools{files, &turns};
  ScriptedUserInterface ui;
  TextRules rules = WindowsLikeRules();
  RecordingEventLog log;
  KeptIndexes kept{files, log, std::string(kKeptIndexesPath)};
  System system{files, tools, ui, rules, log, turns, kept};
};
