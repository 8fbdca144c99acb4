#pragma once

// How the real indexers read what they are given, and what they do then:
// models of DGIndex (both of its styles, after DGMPGDec's parse_cli.cpp and
// the WinMain around it), DGAVCIndex and DGIndexNV (after their documented
// forms) and ffmsindex (as measured), for the stand-ins that take their
// names. A name the real tool would split then fails a test, as it would
// fail the user. Portable C++ over the bytes the
// tool gets; the stand-in supplies the files and carries the act out.
//
// Each Act says what the tool read (Reading: "key=value" lines), what it
// wrote on its standard output, the files it wrote, and how it ended. The
// DGIndex reading keeps every input in order, so that a line that hands
// DGIndex several files ("-i "a" "b" "c"", a DVD title's parts) is read as
// those files.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace indexer_models {

// The files a tool opens and writes, as the stand-in finds them.
class ToolFiles {
 public:
  virtual ~ToolFiles() = default;
  // Whether the file at path can be opened for reading.
  virtual bool Readable(const std::string& path) = 0;
  // Its first bytes (a few KB at most), where it can be read.
  virtual std::optional<std::string> Read(const std::string& path) = 0;
  // Makes the file at path hold bytes; false where it cannot be written.
  virtual bool Write(const std::string& path, const std::string& bytes) = 0;
};

struct Act {
  // What the tool read its line as, in order: ("style", "unix"),
  // ("in", <name>) for every name read, ("opened", <name>) for those that
  // could be opened, ("out", <name>), and so on.
  std::vector<std::pair<std::string, std::string>> reading;
  std::string output;  // its standard output
  enum class End {
    kExits,
    // Stays open for the user (DGIndex's window with nothing to do, or
    // not told to exit): a stand-in ends with kWaitsExitCode instead.
    kWaits,
  };
  End end = End::kExits;
  int exit_code = 0;

  // The reading as "key=value" lines, each ended by "\n".
  std::string Reading() const;
  // The values read for key, in order.
  std::vector<std::string> ValuesOf(std::string_view key) const;
};

// STILL_ACTIVE's value, which no caller takes for a tool's own exit code.
constexpr int kWaitsExitCode = 259;

// What a Windows program's WinMain gets as its line (lpCmdLine): the
// command line after the program's name as the C run-time skips it (to the
// closing quote of a quoted name, else to the first blank or control
// byte), and the blanks after it.
std::string_view ArgumentsAfterProgram(std::string_view command_line);

// DGIndex on lp, its line after its name, run in current_folder (no final
// backslash). Where the line holds no "=", its Unix style: options "-i"
// (names, one quote state across them; another name follows while the
// byte after the one that ended a name is no "-"), "-ai" (a numbered
// series), "-o"/"-od", "-exit", "-pre", options taking one byte ("-om 2")
// or a value up to the next "-", unknown ones passed over, up to the first
// word that is no option. Else its old style, every key found anywhere in
// the upper-cased line, names inside included: "-IF=[a,b]" cut at every
// comma of the rest of the line and ended by the first "]", "-AIF=[a]" a
// numbered series, "-OF=[x]", "-SD=" another delimiter, "-EXIT" and
// "-PREVIEW". A name that is not full (Unix style: neither "\" first nor
// ":" second; old style: no "\") gets current_folder before it. "-MINIMIZE"
// and "-HIDE" are found anywhere. A line that does not begin with "-" is a
// list of files opened in its window. With files opened and an output, it
// writes "<output>.d2v" (its first lines, then each file; a preview writes
// nothing), and told to exit, exits 0 (1 where it could not write it);
// else its window stays. Without a file or an output it waits, or, hidden,
// exits 1.
Act ActAsDgindex(std::string_view lp, const std::string& current_folder, ToolFiles& files);

// DGAVCIndex on lp (its source is not public: an assumption after its
// documented form, -i "a" -o "a.dga" -a -e): DGIndex's Unix style alone,
// "-i" read as DGIndex reads it, "-o" and the output as given (with its
// ".dga"), "-a" passed over, "-e" to exit, "-h" to hide. Told to exit with
// files and an output, it writes the output (a first line and each file)
// and exits 0; else it waits, or, hidden, exits 1.
Act ActAsDgavcindex(std::string_view lp, const std::string& current_folder, ToolFiles& files);

// DGIndexNV on lp: "-i" and one word in which a "," outside quotes
// separates names (quotes dropped: "-i "a","b"" and "-i a,b" alike), "-o"
// and the output as given (with its ".dgi"), "-e" to exit, "-h" to hide.
// Told to exit with files and an output, it writes the output (a first line
// and each file) and exits 0; else it waits.
Act ActAsDgindexNv(std::string_view lp, ToolFiles& files);

// ffmsindex on its words (after its own name), as Debian's 2.40 does:
// "-f", "-v", "-p", "-c", "-k", "--enable_drefs", "--use_absolute_path";
// "-t", "-s", "-u" take the next word; any other word is the input, then
// the output, then ignored with a warning. No words: its usage, exit 0.
// An output that holds an index, without "-f": refused, exit 1, before
// anything else (any other file there is written over). Every message goes
// to standard output; the index written is "FFMS2 index of <input>\n".
// Exit 1 on any error.
Act ActAsFfmsindex(const std::vector<std::string>& words, ToolFiles& files);

}  // namespace indexer_models
