// The models of the indexers that the stand-ins act by: each reads its line
// as the real tool does, so a row is only as good as this reading.
#include "tests/support/indexer_models.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using indexer_models::Act;
using Words = std::vector<std::string>;

// Files that are there (holding "video" unless given), and what is
// written.
class FakeToolFiles : public indexer_models::ToolFiles {
 public:
  explicit FakeToolFiles(const std::set<std::string>& there,
                         std::map<std::string, std::string> holding = {})
      : there_(std::move(holding)) {
    for (const std::string& path : there) there_.emplace(path, "video");
  }
  bool Readable(const std::string& path) override { return Read(path).has_value(); }
  std::optional<std::string> Read(const std::string& path) override {
    if (written.count(path)) return written[path];
    if (there_.count(path)) return there_[path];
    return std::nullopt;
  }
  bool Write(const std::string& path, const std::string& bytes) override {
    if (unwritable.count(path)) return false;
    written[path] = bytes;
    return true;
  }
  std::map<std::string, std::string> written;
  std::set<std::string> unwritable;

 private:
  std::map<std::string, std::string> there_;
};

TEST(IndexerModels, AWindowsProgramsLineStartsAfterItsName) {
  using indexer_models::ArgumentsAfterProgram;
  EXPECT_EQ(ArgumentsAfterProgram("\"C:\\t\\DG Index.exe\" -om 2"), "-om 2");
  EXPECT_EQ(ArgumentsAfterProgram("C:\\t\\DGIndex.exe \t -i x "), "-i x ");
  EXPECT_EQ(ArgumentsAfterProgram("\"C:\\t\\DGIndex.exe\"-i x"), "-i x");
  EXPECT_EQ(ArgumentsAfterProgram("DGIndex.exe"), "");
}

// The ready line, -om 2 -i "%1" -o "%1" -exit, in DGIndex's Unix style
// takes any name a Windows file may have but one with "=" as one file; the
// built-in line, -OM=2 -IF=[%1] -OF=[%1] -exit, in its old style, splits a
// name at a comma, cuts it at a "]", and previews a name with "-Preview".
TEST(IndexerModels, DgindexReadsItsLineByItsStyle) {
  const std::string kReady = "-om 2 -i \"%1\" -o \"%1\" -exit";
  const std::string kBuiltIn = "-OM=2 -IF=[%1] -OF=[%1] -exit";
  struct Case {
    const char* why;
    std::string line;  // "%1" for the video
    std::string video;
    Words in;         // every name read
    std::string out;  // "" for none
    bool written;     // "<out>.d2v" listing the video
    Act::End end;
  } const cases[] = {
      {"ready: a comma, blanks, brackets",
       kReady,
       "C:\\v\\Film, Teil 1 [2019].mpg",
       {"C:\\v\\Film, Teil 1 [2019].mpg"},
       "C:\\v\\Film, Teil 1 [2019].mpg",
       true,
       Act::End::kExits},
      {"ready: a bracket",
       kReady,
       "C:\\v\\Movie [2019].mpg",
       {"C:\\v\\Movie [2019].mpg"},
       "C:\\v\\Movie [2019].mpg",
       true,
       Act::End::kExits},
      {"ready: an ampersand and a semicolon",
       kReady,
       "C:\\Video Tools\\a & b; c.mpg",
       {"C:\\Video Tools\\a & b; c.mpg"},
       "C:\\Video Tools\\a & b; c.mpg",
       true,
       Act::End::kExits},
      {"ready: a dash in the name",
       kReady,
       "C:\\v\\Trailer-Preview.mpg",
       {"C:\\v\\Trailer-Preview.mpg"},
       "C:\\v\\Trailer-Preview.mpg",
       true,
       Act::End::kExits},
      {"ready: a numbered name is one file",
       kReady,
       "C:\\v\\Urlaub_1.mpg",
       {"C:\\v\\Urlaub_1.mpg"},
       "C:\\v\\Urlaub_1.mpg",
       true,
       Act::End::kExits},
      {"ready: a share",
       kReady,
       "\\\\server\\share\\Film, Teil 2.mpg",
       {"\\\\server\\share\\Film, Teil 2.mpg"},
       "\\\\server\\share\\Film, Teil 2.mpg",
       true,
       Act::End::kExits},
      {"ready: a name with \"=\" turns it to the old style",
       kReady,
       "C:\\v\\a=b.mpg",
       {},
       "",
       false,
       Act::End::kWaits},
      {"built-in: a plain name",
       kBuiltIn,
       "C:\\v\\clip.mpg",
       {"C:\\v\\clip.mpg"},
       "C:\\v\\clip.mpg",
       true,
       Act::End::kExits},
      {"built-in: a comma splits the name",
       kBuiltIn,
       "C:\\v\\Film, Teil 1.mpg",
       {"C:\\v\\Film", " Teil 1.mpg] -OF=[C:\\v\\Film"},
       "C:\\v\\Film, Teil 1.mpg",
       false,
       Act::End::kWaits},
      {"built-in: a bracket ends it",
       kBuiltIn,
       "C:\\v\\Movie [2019].mpg",
       {"C:\\v\\Movie [2019"},
       "C:\\v\\Movie [2019",
       false,
       Act::End::kWaits},
      {"built-in: -Preview in the name previews",
       kBuiltIn,
       "C:\\v\\Trailer-Preview.mpg",
       {"C:\\v\\Trailer-Preview.mpg"},
       "C:\\v\\Trailer-Preview.mpg",
       false,
       Act::End::kExits},
  };
  for (const Case& c : cases) {
    FakeToolFiles files({c.video, "C:\\v\\Urlaub_2.mpg"});
    std::string line = c.line;
    for (std::size_t at; (at = line.find("%1")) != std::string::npos;) line.replace(at, 2, c.video);
    const Act act = indexer_models::ActAsDgindex(line, "C:\\work", files);
    EXPECT_EQ(act.ValuesOf("in"), c.in) << c.why;
    EXPECT_EQ(act.ValuesOf("out"), c.out.empty() ? Words{} : Words{c.out}) << c.why;
    EXPECT_EQ(act.end, c.end) << c.why;
    if (c.written) {
      EXPECT_EQ(act.ValuesOf("opened"), Words{c.video}) << c.why;
      EXPECT_EQ(files.written, (std::map<std::string, std::string>{
                                   {c.out + ".d2v", "DGIndexProjectFile16\r\n1\r\n" + c.video +
                                                        "\r\n\r\nFINISHED  100.00% VIDEO\r\n"}}))
          << c.why;
      EXPECT_EQ(act.exit_code, 0) << c.why;
    } else {
      EXPECT_EQ(files.written.size(), 0u) << c.why;
    }
  }
}

// What else DGIndex reads: several files after one -i (a title's parts),
// names made full against its folder, a numbered series, its window, and
// the line that is a list of files to open.
TEST(IndexerModels, DgindexReadsSeveralFilesSeriesAndItsWindow) {
  struct Case {
    const char* why;
    std::string line;
    Words opened;
    std::string window;
    Act::End end;
    int exit_code;
  } const cases[] = {
      {"several files after -i",
       "-i \"C:\\v\\VTS_01_1.VOB\" \"C:\\v\\VTS_01_2.VOB\" C:\\v\\c.vob -o \"C:\\v\\t\" -exit",
       {"C:\\v\\VTS_01_1.VOB", "C:\\v\\VTS_01_2.VOB", "C:\\v\\c.vob"},
       "show",
       Act::End::kExits,
       0},
      {"a name without a drive is the folder's",
       "-i c.vob -o t -exit",
       {"C:\\v\\c.vob"},
       "show",
       Act::End::kExits,
       0},
      {"-ai: the files numbered after the first",
       "-ai \"C:\\v\\VTS_01_1.VOB\" -o t -exit",
       {"C:\\v\\VTS_01_1.VOB", "C:\\v\\VTS_01_2.VOB"},
       "show",
       Act::End::kExits,
       0},
      {"-AIF=: the same in the old style",
       "-AIF=[C:\\v\\VTS_01_1.VOB] -OF=[t] -exit",
       {"C:\\v\\VTS_01_1.VOB", "C:\\v\\VTS_01_2.VOB"},
       "show",
       Act::End::kExits,
       0},
      {"-SD= sets the delimiter",
       "-SD=\" -IF=\"C:\\v\\c.vob\" -OF=\"t\" -EXIT",
       {"C:\\v\\c.vob"},
       "show",
       Act::End::kExits,
       0},
      {"without -exit the window stays",
       "-i C:\\v\\c.vob -o t",
       {"C:\\v\\c.vob"},
       "show",
       Act::End::kWaits,
       0},
      {"-hide found inside a name",
       "-i \"C:\\v\\x-hide.vob\" -o t -exit",
       {},
       "hide",
       Act::End::kExits,
       1},
      {"a list of files opens its window", "\"C:\\v\\c.vob\"", {}, "show", Act::End::kWaits, 0},
  };
  for (const Case& c : cases) {
    FakeToolFiles files({"C:\\v\\VTS_01_1.VOB", "C:\\v\\VTS_01_2.VOB", "C:\\v\\c.vob"});
    const Act act = indexer_models::ActAsDgindex(c.line, "C:\\v", files);
    EXPECT_EQ(act.ValuesOf("opened"), c.opened) << c.why;
    EXPECT_EQ(act.ValuesOf("window"), Words{c.window}) << c.why;
    EXPECT_EQ(act.end, c.end) << c.why;
    EXPECT_EQ(act.exit_code, c.exit_code) << c.why;
    if (!c.opened.empty()) {
      ASSERT_EQ(files.written.count("C:\\v\\t.d2v"), 1u) << c.why;
      std::string listed;
      for (const std::string& name : c.opened) listed += name + "\r\n";
      EXPECT_NE(files.written["C:\\v\\t.d2v"].find("\r\n" + std::to_string(c.opened.size()) +
                                                   "\r\n" + listed),
                std::string::npos)
          << c.why;
    }
  }
}

// DGAVCIndex: the ready line takes a name with a comma and brackets as one
// file and writes the output it names; without -e it waits.
TEST(IndexerModels, DgavcindexReadsDgindexsUnixStyleWithItsOwnOptions) {
  struct Case {
    const char* why;
    std::string line;
    Words in;
    std::string written;  // the output's path, "" for none
    Act::End end;
  } const cases[] = {
      {"the ready line",
       "-i \"C:\\v\\Film, Teil 1 [2019].264\" -o \"C:\\v\\Film, Teil 1 [2019].264.dga\" -a -e",
       {"C:\\v\\Film, Teil 1 [2019].264"},
       "C:\\v\\Film, Teil 1 [2019].264.dga",
       Act::End::kExits},
      {"a name without a drive is the folder's",
       "-i a.264 -o C:\\v\\x.dga -e",
       {"C:\\v\\a.264"},
       "C:\\v\\x.dga",
       Act::End::kExits},
      {"without -e it stays",
       "-i C:\\v\\a.264 -o C:\\v\\x.dga -a",
       {"C:\\v\\a.264"},
       "C:\\v\\x.dga",
       Act::End::kWaits},
      {"DGIndex's -exit is not its -e",
       "-i C:\\v\\a.264 -o C:\\v\\x.dga -exit",
       {"C:\\v\\a.264"},
       "C:\\v\\x.dga",
       Act::End::kWaits},
  };
  for (const Case& c : cases) {
    FakeToolFiles files({"C:\\v\\Film, Teil 1 [2019].264", "C:\\v\\a.264"});
    const Act act = indexer_models::ActAsDgavcindex(c.line, "C:\\v", files);
    EXPECT_EQ(act.ValuesOf("in"), c.in) << c.why;
    EXPECT_EQ(act.ValuesOf("out"), Words{c.written}) << c.why;
    EXPECT_EQ(act.end, c.end) << c.why;
    std::string index = "DGAVCIndex\r\n";
    for (const std::string& name : c.in) index += name + "\r\n";
    EXPECT_EQ(files.written, (std::map<std::string, std::string>{{c.written, index}})) << c.why;
  }
}

TEST(IndexerModels, DgindexNvTakesACommaListAfterI) {
  struct Case {
    const char* why;
    std::string line;
    Words in;
    std::string written;  // the output's path, "" for none
  } const cases[] = {
      {"the ready line: a comma inside quotes",
       "-i \"C:\\v\\Film, Teil 1.ts\" -o \"C:\\v\\Film, Teil 1.ts.dgi\" -e",
       {"C:\\v\\Film, Teil 1.ts"},
       "C:\\v\\Film, Teil 1.ts.dgi"},
      {"quoted names",
       "-i \"C:\\v\\a.ts\",\"C:\\v\\b.ts\" -o C:\\v\\x.dgi -h -e",
       {"C:\\v\\a.ts", "C:\\v\\b.ts"},
       "C:\\v\\x.dgi"},
      {"bare names",
       "-i C:\\v\\a.ts,C:\\v\\b.ts -h -o C:\\v\\x",
       {"C:\\v\\a.ts", "C:\\v\\b.ts"},
       ""},
      {"a comma outside quotes splits",
       "-i C:\\v\\Film,Teil.ts -o C:\\v\\x.dgi -e",
       {"C:\\v\\Film", "Teil.ts"},
       ""},
  };
  for (const Case& c : cases) {
    FakeToolFiles files(
        {"C:\\v\\Film, Teil 1.ts", "C:\\v\\a.ts", "C:\\v\\b.ts", "C:\\v\\Film,Teil.ts"});
    const Act act = indexer_models::ActAsDgindexNv(c.line, files);
    EXPECT_EQ(act.ValuesOf("in"), c.in) << c.why;
    if (c.written.empty()) {
      EXPECT_EQ(files.written.size(), 0u) << c.why;
      continue;
    }
    std::string index = "DGIndexNV\r\n";
    for (const std::string& name : c.in) index += name + "\r\n";
    EXPECT_EQ(files.written, (std::map<std::string, std::string>{{c.written, index}})) << c.why;
    EXPECT_EQ(act.end, Act::End::kExits) << c.why;
  }
}

// As Debian's ffmsindex measured: every message on standard output.
TEST(IndexerModels, FfmsindexAsMeasured) {
  const std::string kProgress =
      "Indexing, please wait... 0% \rIndexing, please wait... 100% \rIndexing, please wait... "
      "100% \r\n";
  struct Case {
    const char* why;
    Words words;
    bool index_there;  // /v/a b.mkv.ffindex holds an index
    int exit_code;
    std::string output;
    std::string written;  // the index's path, "" for none
  } const cases[] = {
      {"the ready parameters",
       {"-f", "/v/a b.mkv", "/v/a b.mkv.ffindex"},
       true,
       0,
       kProgress + "Writing index... done.\n",
       "/v/a b.mkv.ffindex"},
      {"the output after the input by default",
       {"/v/a b.mkv"},
       false,
       0,
       kProgress + "Writing index... done.\n",
       "/v/a b.mkv.ffindex"},
      {"an index there without -f",
       {"/v/a b.mkv"},
       true,
       1,
       "Error: index file already exists, use -f if you are sure you want to overwrite it.\n",
       ""},
      {"no progress", {"-p", "-f", "/v/a b.mkv"}, true, 0, "\n", "/v/a b.mkv.ffindex"},
      {"a video it cannot open",
       {"-f", "/v/none.mkv", "/v/x"},
       false,
       1,
       "Indexing, please wait... 0% \r\nFailed to initialize indexing: Can't open "
       "'/v/none.mkv'\n",
       ""},
      {"an unknown option is the input",
       {"-x", "/v/b.mkv"},
       false,
       1,
       "Indexing, please wait... 0% \r\nFailed to initialize indexing: Can't open '-x'\n",
       ""},
      {"an output that is no index is written over",
       {"/v/a b.mkv", "/v/notes.txt"},
       false,
       0,
       kProgress + "Writing index... done.\n",
       "/v/notes.txt"},
      {"a third word",
       {"-p", "/v/a b.mkv", "/v/i", "more"},
       false,
       0,
       "Warning: ignoring unknown option more\n\n",
       "/v/i"},
      {"no words: its usage",
       {},
       false,
       0,
       "FFmpegSource2 indexing app\nUsage: ffmsindex [options] inputfile [outputfile]\n",
       ""},
      {"no input", {"-f"}, false, 1, "Error: no input file specified\n", ""},
      {"-t takes a number",
       {"-t", "/v/a b.mkv"},
       false,
       1,
       "Error: invalid argument specified for -t\n",
       ""},
      {"-u at the end", {"/v/a b.mkv", "-u"}, false, 1, "Error: missing argument for -u\n", ""},
      {"an index it cannot write",
       {"-f", "/v/a b.mkv", "/nonexistent/y.ffindex"},
       false,
       1,
       kProgress + "Writing index... Error writing index: Failed to open "
                   "'/nonexistent/y.ffindex'\n",
       ""},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> holding{{"/v/notes.txt", "my notes\n"}};
    if (c.index_there) holding["/v/a b.mkv.ffindex"] = "FFMS2 index of /v/other.mkv\n";
    FakeToolFiles files({"/v/a b.mkv"}, holding);
    files.unwritable.insert("/nonexistent/y.ffindex");
    const Act act = indexer_models::ActAsFfmsindex(c.words, files);
    EXPECT_EQ(act.exit_code, c.exit_code) << c.why;
    EXPECT_EQ(act.output, c.output) << c.why;
    if (c.written.empty()) {
      EXPECT_EQ(files.written.size(), 0u) << c.why;
    } else {
      EXPECT_EQ(files.written,
                (std::map<std::string, std::string>{{c.written, "FFMS2 index of /v/a b.mkv\n"}}))
          << c.why;
    }
  }
}

}  // namespace
