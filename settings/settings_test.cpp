#include "settings/settings.h"

#include <gtest/gtest.h>

#include "tests/builtin_template.h"
#include "tests/fakes.h"

namespace {

const ProgramLocation kProgram{"C:\\Tools\\", "Vidbinder.exe"};
const std::string kBase = "C:\\Tools\\Vidbinder";

std::string ScriptOf(const VideoSettings& settings, std::string_view video) {
  std::string script;
  settings.script.PutFilled(video, LeadBytes(), [&script](std::string_view piece) {
    script += piece;
    return true;
  });
  return script;
}

TEST(VideoType, TheLastExtensionInSmallLetters) {
  const TextRules windows = WindowsLikeRules();
  TextRules posix = windows;
  posix.paths = kPosixPaths;
  struct Case {
    const char* name;
    const TextRules& rules;
    const char* type;
  } cases[] = {
      {"C:\\v\\Film.MPG", windows, "mpg"},
      {"C:\\v\\clip.tar.MkV", windows, "mkv"},
      {"C:\\v.d\\clip", windows, ""},
      {"C:\\v\\clip.", windows, ""},
      {"C:clip.ts", windows, "ts"},
      {"/v.d/clip", posix, ""},
      {"/v/Clip.M2TS", posix, "m2ts"},
      {"/v/clip.\xC3\x84VI", posix, "\xC3\x84vi"},  // only ASCII letters are folded
  };
  for (const Case& c : cases) EXPECT_EQ(VideoTypeOf(c.name, c.rules), c.type) << c.name;
}

TEST(Settings, ATypesOwnTemplateComesBeforeTheGeneralOneAndTheBuiltIn) {
  FakeSystem fake;
  fake.files.files[kBase + ".mpg.txt"] = "MPEG2Source(\"%1.d2v\")\r\nmakeAVIS\r\n";
  fake.files.files[kBase + ".avi.txt"] = "";  // no lines: the next one serves
  fake.files.files[kBase + ".txt"] = "General(\"%1\")\r\n";
  Settings settings(fake.system, kProgram);
  EXPECT_EQ(ScriptOf(settings.ForType("mpg"), "v"), "MPEG2Source(\"v.d2v\")\r\n");
  EXPECT_EQ(settings.ForType("mpg").avi_wrapper, "makeAVIS.exe");
  EXPECT_EQ(ScriptOf(settings.ForType("avi"), "v"), "General(\"v\")\r\n");
  EXPECT_EQ(ScriptOf(settings.ForType(""), "v"), "General(\"v\")\r\n");
  EXPECT_EQ(settings.ForType("mkv").avi_wrapper, "");
  EXPECT_TRUE(settings.HasOwnTemplate("mpg"));
  EXPECT_FALSE(settings.HasOwnTemplate("avi"));
  EXPECT_FALSE(settings.HasOwnTemplate(""));

  FakeSystem built_in;
  built_in.files.files[kBase + ".mpg.txt"] = "A(\"%1\")\r\n";
  Settings only_mpg(built_in.system, kProgram);
  EXPECT_EQ(ScriptOf(only_mpg.ForType("mkv"), "v"),
            builtin_template::Script("v", builtin_template::kDirectShowSourceLine));
}

TEST(Settings, EveryFileIsReadAtMostOnceHoweverManyVideosCome) {
  FakeSystem fake;
  fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
  fake.files.files[kBase + ".ini"] = "DGIndex_Param=-i %1\r\n";
  fake.files.files[kBase + ".mpg.txt"] = "A(\"%1\")\r\n";
  fake.files.files[kBase + ".txt"] = "B(\"%1\")\r\n";
  Settings settings(fake.system, kProgram);
  for (int i = 0; i < 3; ++i)
    for (const char* type : {"mpg", "mkv", "avi", ""}) settings.ForType(type);
  for (const std::string& file : {kBase + ".ini", kBase + ".mpg.txt", kBase + ".txt"})
    EXPECT_EQ(fake.files.opened[file], 1) << file;
}

TEST(Settings, TheIndexerLineNamesTheIndexerOfItsVideos) {
  using Kind = SettingsProblem::Kind;
  struct Case {
    const char* why;
    std::string line;
    std::optional<std::string> indexer;  // its path, where one runs
    std::optional<Kind> problem;
  } cases[] = {
      {"a known one", "indexer=DGIndex.exe", "C:\\Tools\\DGIndex.exe", std::nullopt},
      {"its name in capitals", "INDEXER=ffmsindex", "C:\\Tools\\ffmsindex", std::nullopt},
      {"empty: none", "indexer=", std::nullopt, std::nullopt},
      {"a path", "indexer=C:\\Other\\DGIndex.exe", std::nullopt, Kind::kIndexerRefused},
      {"a relative path", "indexer=..\\DGIndex.exe", std::nullopt, Kind::kIndexerRefused},
      {"a drive", "indexer=D:DGIndex.exe", std::nullopt, Kind::kIndexerRefused},
      {"a folder beside the program", "indexer=tools", std::nullopt, Kind::kIndexerRefused},
      {"the folder itself", "indexer=.", std::nullopt, Kind::kIndexerRefused},
      {"not there", "indexer=DGIndexNV.exe", std::nullopt, Kind::kIndexerMissing},
      // No parameter line can be named after it: its name would end at the "=".
      {"a name with \"=\"", "indexer=idx=v2", std::nullopt, Kind::kIndexerNameWithEquals},
      {"a file there with \"=\" in its name", "indexer=a=b.exe", std::nullopt,
       Kind::kIndexerNameWithEquals},
      {"without the line: the one found", "", "C:\\Tools\\DGAVCIndex.exe", std::nullopt},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.folders = {"C:\\Tools\\", "C:\\Tools\\tools\\", "C:\\v\\"};
    for (const char* tool : {"DGAVCIndex.exe", "DGIndex.exe", "ffmsindex", "a=b.exe"})
      fake.files.files[std::string("C:\\Tools\\") + tool] = "exe";
    fake.files.files[kBase + ".mkv.txt"] =
        "A(\"%1\")\r\n" + (c.line.empty() ? "" : c.line + "\r\n") + "B\r\n";
    Settings settings(fake.system, kProgram);
    const VideoSettings& mkv = settings.ForType("mkv");
    EXPECT_EQ(ScriptOf(mkv, "v"), "A(\"v\")\r\nB\r\n") << c.why << ": the line is no script line";
    EXPECT_EQ(mkv.indexer ? std::optional<std::string>(mkv.indexer->path) : std::nullopt, c.indexer)
        << c.why;
    EXPECT_EQ(mkv.problem ? std::optional<Kind>(mkv.problem->kind) : std::nullopt, c.problem)
        << c.why;
    // Other types keep the indexer found beside the program.
    EXPECT_EQ(settings.ForType("mpg").indexer->path, "C:\\Tools\\DGAVCIndex.exe") << c.why;
    if (mkv.problem && mkv.problem->kind == Kind::kIndexerNameWithEquals) {
      EXPECT_EQ(mkv.problem->name, c.line.substr(c.line.find('=') + 1)) << c.why;
      EXPECT_EQ(fake.files.files.count(kBase + ".ini"), 1u) << c.why << ": made for DGAVCIndex";
      EXPECT_EQ(fake.files.files[kBase + ".ini"].find("_Param=\"%1\""), std::string::npos)
          << c.why << ": no line added";
    }
  }
}

// The program's own file, by whatever name or link, would start the program
// on the video again as its indexer: it is refused, and nothing is added to
// the parameter file for it.
TEST(Settings, TheProgramItselfIsNoIndexerByAnyName) {
  struct Case {
    const char* why;
    std::string template_text;  // "" for none: the built-in template
    const char* linked;         // a name beside the program that is the program's file
    std::string indexer;        // the one refused, or "" where DGAVCIndex.exe runs
  } const cases[] = {
      {"named in the line", "A\r\nindexer=Vidbinder.exe\r\n", "", "C:\\Tools\\Vidbinder.exe"},
      {"a link named in the line", "A\r\nindexer=hand.exe\r\n", "hand.exe", "C:\\Tools\\hand.exe"},
      {"a link found as the indexer", "A\r\n", "DGAVCIndex.exe", "C:\\Tools\\DGAVCIndex.exe"},
      {"a link found for the built-in template", "", "DGAVCIndex.exe", "C:\\Tools\\DGAVCIndex.exe"},
      {"a copy is a program of its own", "A\r\nindexer=copy.exe\r\n", "", ""},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\Vidbinder.exe"] = "exe";
    fake.files.files["C:\\Tools\\copy.exe"] = "exe";
    fake.files.files["C:\\Tools\\DGAVCIndex.exe"] = "exe";
    if (*c.linked) {
      const std::string link = std::string("C:\\Tools\\") + c.linked;
      fake.files.files[link] = "exe";
      fake.files.same_file[link] = "C:\\Tools\\Vidbinder.exe";
    }
    if (!c.template_text.empty()) fake.files.files[kBase + ".mkv.txt"] = c.template_text;
    Settings settings(fake.system, kProgram);
    const VideoSettings& mkv = settings.ForType("mkv");
    if (c.indexer.empty()) {
      EXPECT_FALSE(mkv.problem) << c.why;
      ASSERT_TRUE(mkv.indexer) << c.why;
      continue;
    }
    ASSERT_TRUE(mkv.problem) << c.why;
    EXPECT_EQ(mkv.problem->kind, SettingsProblem::Kind::kIndexerIsProgram) << c.why;
    EXPECT_EQ(mkv.problem->failure.path, c.indexer) << c.why;
    EXPECT_FALSE(mkv.indexer) << c.why;
    EXPECT_FALSE(fake.files.files.count(kBase + ".ini")) << c.why << ": a line was added for it";
  }
}

TEST(Settings, OnlyTheFirstIndexerLineCounts) {
  FakeSystem fake;
  fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
  fake.files.files[kBase + ".txt"] = "indexer=DGIndex.exe\r\nA\r\nindexer=other.exe\r\n";
  Settings settings(fake.system, kProgram);
  EXPECT_EQ(settings.ForType("mkv").indexer->path, "C:\\Tools\\DGIndex.exe");
  EXPECT_EQ(ScriptOf(settings.ForType("mkv"), "v"), "A\r\nindexer=other.exe\r\n");
}

// Where the system says so (POSIX), a named indexer that is not beside the
// program is taken from the full folders of the search path, in order;
// never from an empty or relative entry, which names a folder of wherever
// the program was started. Beside the program comes first.
TEST(Settings, ANamedIndexerNotBesideTheProgramComesFromTheFullSearchFolders) {
  const std::string kBeside = "C:\\Tools\\ffmsindex";
  const std::string kFirst = "C:\\usr\\local\\bin\\", kSecond = "C:\\usr\\bin\\";
  struct Case {
    const char* why;
    bool on_search_path;  // the system's rule
    std::vector<std::string> entries;
    std::vector<std::string> has;  // where a file ffmsindex lies
    std::optional<std::string> indexer;
  } const cases[] = {
      {"beside the program only", true, {kFirst}, {kBeside}, kBeside},
      {"beside the program wins", true, {kFirst}, {kBeside, kFirst + "ffmsindex"}, kBeside},
      {"the first full folder",
       true,
       {kFirst, kSecond},
       {kSecond + "ffmsindex"},
       kSecond + "ffmsindex"},
      {"in order",
       true,
       {kFirst, kSecond},
       {kFirst + "ffmsindex", kSecond + "ffmsindex"},
       kFirst + "ffmsindex"},
      {"never a relative entry",
       true,
       {"bin\\", kFirst, kSecond},
       {"bin\\ffmsindex"},
       std::nullopt},
      {"never an empty entry", true, {"", kFirst, kSecond}, {"ffmsindex"}, std::nullopt},
      {"Windows keeps beside the program only",
       false,
       {kFirst, kSecond},
       {kSecond + "ffmsindex"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.rules.paths.indexers_on_search_path = c.on_search_path;
    fake.tools.search_path = c.entries;
    for (const std::string& path : c.has) fake.files.files[path] = "exe";
    fake.files.files[kBase + ".mkv.txt"] = "A(\"%1\")\r\nindexer=ffmsindex\r\n";
    Settings settings(fake.system, kProgram);
    const VideoSettings& mkv = settings.ForType("mkv");
    EXPECT_EQ(mkv.indexer ? std::optional(mkv.indexer->path) : std::nullopt, c.indexer) << c.why;
    if (c.indexer) continue;
    ASSERT_TRUE(mkv.problem) << c.why;
    EXPECT_EQ(mkv.problem->kind, SettingsProblem::Kind::kIndexerMissing) << c.why;
    EXPECT_EQ(mkv.problem->failure.path, kBeside) << c.why;
    // The reason names the folders looked in, where the search path was.
    EXPECT_EQ(
        mkv.problem->searched_folders,
        c.on_search_path ? std::optional(std::vector<std::string>{kFirst, kSecond}) : std::nullopt)
        << c.why;
  }
}

// The indexer found on the search path is refused where it is the program
// itself, and has its parameter line by its name.
TEST(Settings, AnIndexerFromTheSearchPathIsHeldToTheSameRules) {
  FakeSystem fake;
  fake.rules.paths.indexers_on_search_path = true;
  fake.tools.search_path = {"C:\\usr\\bin\\"};
  fake.files.files["C:\\Tools\\Vidbinder.exe"] = "exe";
  fake.files.files["C:\\usr\\bin\\ffmsindex"] = "exe";
  fake.files.files["C:\\usr\\bin\\hand"] = "exe";
  fake.files.same_file["C:\\usr\\bin\\hand"] = "C:\\Tools\\Vidbinder.exe";
  fake.files.files[kBase + ".ini"] = "ffmsindex_Param=-f \"%1\" \"%1.ffindex\"\r\n";
  fake.files.files[kBase + ".mkv.txt"] = "A\r\nindexer=ffmsindex\r\n";
  fake.files.files[kBase + ".mp4.txt"] = "A\r\nindexer=hand\r\n";
  Settings settings(fake.system, kProgram);
  ASSERT_TRUE(settings.ForType("mkv").indexer);
  EXPECT_EQ(settings.ForType("mkv").indexer->parameters, "-f \"%1\" \"%1.ffindex\"");
  ASSERT_TRUE(settings.ForType("mp4").problem);
  EXPECT_EQ(settings.ForType("mp4").problem->kind, SettingsProblem::Kind::kIndexerIsProgram);
  EXPECT_EQ(settings.ForType("mp4").problem->failure.path, "C:\\usr\\bin\\hand");
}

// An indexer the program does not know: its key is its name without the
// extension and "_Param"; where the file has none, the line with the video
// alone is added, the file's own bytes kept.
TEST(Settings, AnyIndexerHasItsParameterLine) {
  const std::string kDefaults =
      "DGAVCIndex_Param=-i \"%1\" -o \"%1.dga\" -a -e\r\n"
      "DGIndex_Param=-OM=2 -IF=[%1] -OF=[%1] -exit\r\n";
  struct Case {
    const char* why;
    std::optional<std::string> before;
    std::string parameters;
    std::optional<std::string> after;  // nullopt: as before
  } cases[] = {
      {"its own line", "ffmsindex_Param=-f \"%1\" \"%1.ffindex\"\r\n", "-f \"%1\" \"%1.ffindex\"",
       std::nullopt},
      {"its key in other letters", "FFMSINDEX_param=-f %1\r\n", "-f %1", std::nullopt},
      {"an empty value", "ffmsindex_Param=\r\n", "\"%1\"", std::nullopt},
      {"no file: the defaults and its line", std::nullopt, "\"%1\"",
       kDefaults + "ffmsindex_Param=\"%1\"\r\n"},
      {"an empty file", "", "\"%1\"", kDefaults + "ffmsindex_Param=\"%1\"\r\n"},
      {"no line of its own", "; mine\nDGIndex_Param=x\n", "\"%1\"",
       "; mine\nDGIndex_Param=x\nffmsindex_Param=\"%1\"\r\n"},
      {"a last line without a break", "a=1", "\"%1\"", "a=1\r\nffmsindex_Param=\"%1\"\r\n"},
      {"another encoding (a NUL in it): never added to", std::string("\0a\0=", 4), "\"%1\"",
       std::nullopt},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\ffmsindex.exe"] = "exe";
    fake.files.files[kBase + ".txt"] = "indexer=ffmsindex.exe\r\nFFMS2(\"%1\")\r\n";
    if (c.before) fake.files.files[kBase + ".ini"] = *c.before;
    Settings settings(fake.system, kProgram);
    EXPECT_EQ(settings.ForType("mkv").indexer->parameters, c.parameters) << c.why;
    const std::optional<std::string> after = c.after ? c.after : c.before;
    EXPECT_EQ(fake.files.files.count(kBase + ".ini")
                  ? std::optional(fake.files.files[kBase + ".ini"])
                  : std::nullopt,
              after)
        << c.why;
  }
}

// A template's parameters line gives the indexer's parameters for the
// videos of that template only, whichever indexer serves them; the
// parameter file's line is then not looked at for them, and no line is
// added to it on their account.
TEST(Settings, ATemplatesParametersLineWinsForItsVideosOnly) {
  const std::string kIni = "DGIndex_Param=-OM=2 -IF=[%1] -OF=[%1] -exit\r\n";
  struct Case {
    const char* why;
    std::string vob_template;                   // Vidbinder.vob.txt; "" for none
    std::string general;                        // Vidbinder.txt; "" for none
    std::string vob_script;                     // the vob videos' script for "v"
    std::optional<std::string> vob_parameters;  // nullopt: no indexer runs
    std::string mpg_parameters;
  } cases[] = {
      {"the type's own line",
       "MPEG2Source(\"%1.d2v\")\r\nindexer=DGIndex.exe\r\n"
       "parameters=-om 2 -i \"%*\" -o \"%1\" -exit\r\n",
       "", "MPEG2Source(\"v.d2v\")\r\n", "-om 2 -i \"%*\" -o \"%1\" -exit",
       "-OM=2 -IF=[%1] -OF=[%1] -exit"},
      {"empty: the video alone", "A\r\nindexer=DGIndex.exe\r\nparameters=\r\n", "", "A\r\n",
       "\"%1\"", "-OM=2 -IF=[%1] -OF=[%1] -exit"},
      {"its name in capitals", "A\r\nPARAMETERS=x %1\r\n", "", "A\r\n", "x %1",
       "-OM=2 -IF=[%1] -OF=[%1] -exit"},
      {"only the first counts", "parameters=x %1\r\nA\r\nparameters=y\r\n", "",
       "A\r\nparameters=y\r\n", "x %1", "-OM=2 -IF=[%1] -OF=[%1] -exit"},
      {"a blank before the \"=\" makes it a script line", "parameters =x\r\n", "",
       "parameters =x\r\n", "-OM=2 -IF=[%1] -OF=[%1] -exit", "-OM=2 -IF=[%1] -OF=[%1] -exit"},
      {"no indexer: no effect", "A\r\nindexer=\r\nparameters=x\r\n", "", "A\r\n", std::nullopt,
       "-OM=2 -IF=[%1] -OF=[%1] -exit"},
      {"the general template's serves every type that uses it", "", "B\r\nparameters=-i %1\r\n",
       "B\r\n", "-i %1", "-i %1"},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    fake.files.files[kBase + ".ini"] = kIni;
    if (!c.vob_template.empty()) fake.files.files[kBase + ".vob.txt"] = c.vob_template;
    if (!c.general.empty()) fake.files.files[kBase + ".txt"] = c.general;
    Settings settings(fake.system, kProgram);
    const VideoSettings& vob = settings.ForType("vob");
    EXPECT_EQ(ScriptOf(vob, "v"), c.vob_script) << c.why;
    EXPECT_EQ(vob.indexer ? std::optional(vob.indexer->parameters) : std::nullopt, c.vob_parameters)
        << c.why;
    ASSERT_TRUE(settings.ForType("mpg").indexer) << c.why;
    EXPECT_EQ(settings.ForType("mpg").indexer->parameters, c.mpg_parameters) << c.why;
    EXPECT_EQ(fake.files.files[kBase + ".ini"], kIni) << c.why;
  }

  // An indexer the program does not know: no "<name>_Param" line is added
  // for the videos whose template gives their parameters; its success
  // codes still come from the parameter file.
  FakeSystem fake;
  fake.files.files["C:\\Tools\\other.exe"] = "exe";
  fake.files.files[kBase + ".ini"] = "other_SuccessCodes=0\r\n";
  fake.files.files[kBase + ".vob.txt"] = "A\r\nindexer=other.exe\r\nparameters=-x %1\r\n";
  Settings settings(fake.system, kProgram);
  const VideoSettings& vob = settings.ForType("vob");
  ASSERT_TRUE(vob.indexer);
  EXPECT_EQ(vob.indexer->parameters, "-x %1");
  EXPECT_EQ(vob.indexer->success_codes, std::vector<std::int32_t>{0});
  EXPECT_EQ(fake.files.files[kBase + ".ini"], "other_SuccessCodes=0\r\n");
}

// A DVD title's parts are one video only for an indexer whose parameters
// name the list of parts.
TEST(Settings, ATypeTakesPartListsWhereItsIndexersParametersNameThem) {
  struct Case {
    std::string template_text;
    bool takes;
  } cases[] = {
      {"A\r\nindexer=DGIndex.exe\r\nparameters=-om 2 -i \"%*\" -o \"%1\" -exit\r\n", true},
      {"A\r\nindexer=DGIndex.exe\r\nparameters=-i \"%,\" -o \"%1.dgi\" -e\r\n", true},
      {"A\r\nindexer=DGIndex.exe\r\nparameters=-AIF=[%1] -OF=[%1] -exit\r\n", false},
      {"A\r\nindexer=DGIndex.exe\r\n", false},
      {"A\r\nindexer=\r\nparameters=-i \"%*\"\r\n", false},
      {"A\r\nindexer=missing.exe\r\nparameters=-i \"%*\"\r\n", false},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    fake.files.files[kBase + ".vob.txt"] = c.template_text;
    Settings settings(fake.system, kProgram);
    EXPECT_EQ(TakesPartLists(settings.ForType("vob"), LeadBytes()), c.takes) << c.template_text;
  }
}

// The line is added to the file as it is when the indexer's type first
// comes, maybe long after the file was read for another type's indexer:
// what the user or another start wrote meanwhile stays, and this start
// still goes by what it read.
TEST(Settings, AnIndexersLineIsAddedToTheFileAsItIsThen) {
  const std::string kRead = "DGIndex_Param=first %1\r\n";
  struct Case {
    const char* why;
    std::optional<std::string> meanwhile;  // nullopt: removed
    std::optional<std::string> after;      // nullopt: missing
  } cases[] = {
      {"edited", kRead + "; mine\r\n", kRead + "; mine\r\nffmsindex_Param=\"%1\"\r\n"},
      {"given the line by another start", kRead + "ffmsindex_param=-f %1\r\n",
       kRead + "ffmsindex_param=-f %1\r\n"},
      {"removed", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    fake.files.files["C:\\Tools\\ffmsindex.exe"] = "exe";
    fake.files.files[kBase + ".mkv.txt"] = "indexer=ffmsindex.exe\r\nFFMS2(\"%1\")\r\n";
    fake.files.files[kBase + ".ini"] = kRead;
    Settings settings(fake.system, kProgram);
    EXPECT_EQ(settings.ForType("mpg").indexer->parameters, "first %1") << c.why;
    if (c.meanwhile) {
      fake.files.files[kBase + ".ini"] = *c.meanwhile;
    } else {
      fake.files.files.erase(kBase + ".ini");
    }
    EXPECT_EQ(settings.ForType("mkv").indexer->parameters, "\"%1\"") << c.why;
    EXPECT_EQ(fake.files.files.count(kBase + ".ini")
                  ? std::optional(fake.files.files[kBase + ".ini"])
                  : std::nullopt,
              c.after)
        << c.why;
  }
}

// The file is looked into no further than its first MiB: a line that ends
// there counts, one that runs past it does not.
TEST(Settings, TheParameterFileCountsTheLinesThatEndInItsFirstMiB) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::string key_line = "DGIndex_Param=mine %1\r\n";
  struct Case {
    const char* why;
    std::string content;
    std::string parameters;
  } cases[] = {
      {"a file of exactly a MiB, the key its last line",
       std::string(kMiB - key_line.size() - 2, ';') + "\r\n" + key_line, "mine %1"},
      {"the key line across the MiB's end", std::string(kMiB - 10, ';') + "\r\n" + key_line,
       "-OM=2 -IF=[%1] -OF=[%1] -exit"},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    fake.files.read_block_size = 4096;
    fake.files.files[kBase + ".ini"] = c.content;
    Settings settings(fake.system, kProgram);
    EXPECT_EQ(settings.ForType("mpg").indexer->parameters, c.parameters) << c.why;
    EXPECT_EQ(fake.files.files[kBase + ".ini"], c.content) << c.why;
  }
}

// The success codes line of an indexer: a list read, or no list; one that
// cannot be read is a problem of the videos of its indexer, quoting it,
// which lets no exit code succeed that the user did not list.
TEST(Settings, ASuccessCodesLineIsReadOrItsVideosFail) {
  using Codes = std::optional<std::vector<std::int32_t>>;
  struct Case {
    const char* why;
    std::string lines;  // of the parameter file, after the indexer's own
    Codes codes;
    std::optional<std::string> problem_line;  // where its videos fail
  } cases[] = {
      {"a list", "DGIndex_SuccessCodes=0; 0x00000002,\r\n", std::vector<std::int32_t>{0, 2},
       std::nullopt},
      {"no line", "", std::nullopt, std::nullopt},
      {"an empty value", "DGIndex_SuccessCodes=\r\n", std::nullopt, std::nullopt},
      {"blanks only", "DGIndex_SuccessCodes=  \r\n", std::nullopt, std::nullopt},
      {"only the first line counts", "DGIndex_SuccessCodes=\r\nDGIndex_SuccessCodes=x\r\n",
       std::nullopt, std::nullopt},
      {"a letter O for a zero", "dgindex_successcodes=O\r\n", std::nullopt,
       "dgindex_successcodes=O"},
      {"a code beyond 32 bits", "DGIndex_SuccessCodes=0, 4294967296\n", std::nullopt,
       "DGIndex_SuccessCodes=0, 4294967296"},
  };
  for (const Case& c : cases) {
    for (const bool own_template : {false, true}) {
      const std::string why = std::string(c.why) + (own_template ? ", a template's" : "");
      FakeSystem fake;
      fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
      fake.files.files[kBase + ".ini"] = "DGIndex_Param=-i %1\r\n" + c.lines;
      if (own_template) fake.files.files[kBase + ".mpg.txt"] = "indexer=DGIndex.exe\r\nA\r\n";
      Settings settings(fake.system, kProgram);
      const VideoSettings& mpg = settings.ForType("mpg");
      ASSERT_TRUE(mpg.indexer) << why;
      EXPECT_EQ(mpg.indexer->success_codes, c.codes) << why;
      EXPECT_EQ(mpg.problem ? std::optional(mpg.problem->kind) : std::nullopt,
                c.problem_line ? std::optional(SettingsProblem::Kind::kSuccessCodesUnreadable)
                               : std::nullopt)
          << why;
      if (c.problem_line && mpg.problem) {
        EXPECT_EQ(mpg.problem->name, *c.problem_line) << why;
        EXPECT_EQ(mpg.problem->failure.path, kBase + ".ini") << why;
      }
    }
  }

  // The sample is written all the same; where it cannot be, the line is
  // still what is told.
  FakeSystem fake;
  fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
  fake.files.files[kBase + ".ini"] = "DGIndex_SuccessCodes=0 1 O\r\n";
  fake.files.unwritable.insert(kBase);
  Settings settings(fake.system, kProgram);
  ASSERT_TRUE(settings.ForType("mkv").problem);
  EXPECT_EQ(settings.ForType("mkv").problem->kind, SettingsProblem::Kind::kSuccessCodesUnreadable);
}

// The index line of an indexer names the index it writes, "%1" for the
// video; one that would name no full path, the video or its script is a
// problem of that indexer's videos, quoting it.
TEST(Settings, AnIndexLineNamesTheIndexOrItsVideosFail) {
  struct Case {
    const char* why;
    std::string lines;
    std::optional<std::string> pattern;
    std::optional<std::string> problem_line;
  } cases[] = {
      {"no line", "", std::nullopt, std::nullopt},
      {"the index", "DGIndex_Index=%1.d2v\r\n", "%1.d2v", std::nullopt},
      {"its name in any case", "dgindex_index=%1.D2V\r\n", "%1.D2V", std::nullopt},
      {"another tool's line", "DGAVCIndex_Index=%1.dga\r\n", std::nullopt, std::nullopt},
      {"an empty value", "DGIndex_Index=\r\n", std::nullopt, std::nullopt},
      {"only the first line counts", "DGIndex_Index=%1.d2v\r\nDGIndex_Index=x\r\n", "%1.d2v",
       std::nullopt},
      {"a name without a folder", "DGIndex_Index=x.d2v\r\n", std::nullopt, "DGIndex_Index=x.d2v"},
      {"a relative path", "DGIndex_Index=..\\%1.d2v\r\n", std::nullopt, "DGIndex_Index=..\\%1.d2v"},
      {"the video itself", "DGIndex_Index=%1\r\n", std::nullopt, "DGIndex_Index=%1"},
      {"its script", "DGIndex_Index=%1.AVS\r\n", std::nullopt, "DGIndex_Index=%1.AVS"},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    fake.files.files[kBase + ".ini"] = "DGIndex_Param=-i %1\r\n" + c.lines;
    Settings settings(fake.system, kProgram);
    const VideoSettings& mpg = settings.ForType("mpg");
    ASSERT_TRUE(mpg.indexer) << c.why;
    EXPECT_EQ(mpg.indexer->index_pattern, c.pattern) << c.why;
    EXPECT_EQ(
        mpg.problem ? std::optional(mpg.problem->kind) : std::nullopt,
        c.problem_line ? std::optional(SettingsProblem::Kind::kIndexLineUnusable) : std::nullopt)
        << c.why;
    if (c.problem_line && mpg.problem) {
      EXPECT_EQ(mpg.problem->name, *c.problem_line) << c.why;
      EXPECT_EQ(mpg.problem->failure.path, kBase + ".ini") << c.why;
    }
    EXPECT_EQ(fake.files.files[kBase + ".ini"], "DGIndex_Param=-i %1\r\n" + c.lines)
        << c.why << ": the file as it was";
  }
}

// The sample beside the program is written unless it holds exactly the
// sample's bytes: one that holds them and more after them is no sample.
TEST(Settings, TheSampleIsWrittenUnlessItHoldsExactlyTheSample) {
  const std::string sample = builtin_template::Sample(builtin_template::kMpeg2SourceLine);
  struct Case {
    const char* why;
    std::optional<std::string> before;
    bool written;
  } cases[] = {
      {"none there", std::nullopt, true},
      {"the sample", sample, false},
      {"the sample and more after it", sample + "AVISource(\"%1\")\r\n", true},
      {"the sample and one byte more", sample + "x", true},
      {"the sample but its last byte", sample.substr(0, sample.size() - 1), true},
      {"another sample", builtin_template::Sample(builtin_template::kAvcSourceLine), true},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.files.files["C:\\Tools\\DGIndex.exe"] = "exe";
    if (c.before) fake.files.files[kBase] = *c.before;
    Settings settings(fake.system, kProgram);
    EXPECT_FALSE(settings.ForType("mkv").problem) << c.why;
    EXPECT_EQ(fake.files.files[kBase], sample) << c.why;
    EXPECT_EQ(std::count(fake.files.written.begin(), fake.files.written.end(), kBase),
              c.written ? 1 : 0)
        << c.why;
  }
}

TEST(Settings, ASampleThatCannotBeWrittenIsAProblemOfTheBuiltInTemplateOnly) {
  FakeSystem fake;
  fake.files.unwritable.insert(kBase);
  fake.files.files[kBase + ".mpg.txt"] = "A\r\n";
  Settings settings(fake.system, kProgram);
  ASSERT_TRUE(settings.ForType("mkv").problem);
  EXPECT_EQ(settings.ForType("mkv").problem->kind, SettingsProblem::Kind::kSampleNotWritten);
  EXPECT_FALSE(settings.ForType("mpg").problem);
  EXPECT_EQ(std::count(fake.files.written.begin(), fake.files.written.end(), kBase), 0);
}

const std::string kTxt = "C:\\Tools\\Vidbinder.txt";

std::optional<TemplateFile> Load(FakeSystem& fake) {
  return LoadTemplateFile(fake.system, kTxt, {"makeAVIS", "makeAVIS.exe"});
}

// The script the template gives for value.
std::string ScriptOf(const TemplateFile& file, std::string_view value) {
  std::string script;
  file.script.PutFilled(value, LeadBytes(), [&script](std::string_view piece) {
    script += piece;
    return true;
  });
  return script;
}

TEST(TemplateFile, DirectiveChoosesTheAviWrapper) {
  struct Case {
    std::string content;
    std::string script;
    std::string avi_wrapper;
  } cases[] = {
      {"A(\"%1\")\r\nmakeAVIS\r\n", "A(\"C:\\v\\a.mpg\")\r\n", "makeAVIS.exe"},
      {"MAKEAVIS\nA", "A\r\n", "makeAVIS.exe"},
      {"makeAVIS=C:\\Tools\\other.exe\nA", "A\r\n", "C:\\Tools\\other.exe"},
      {"makeAVIS=\nA", "A\r\n", ""},
      {"makeAVIS=x.exe\nmakeAVIS\nA", "makeAVIS=x.exe\r\nA\r\n", "makeAVIS.exe"},
      {"makeAVIS \nA", "makeAVIS \r\nA\r\n", ""},
      {"A", "A\r\n", ""},
      {"makeAVIS\nmakeAVIS", "makeAVIS\r\n", "makeAVIS.exe"},  // only the first goes
      {"#AVCSource(\"%1.dga\")\nmakeAVIS", "#AVCSource(\"C:\\v\\a.mpg.dga\")\r\n", "makeAVIS.exe"},
      {"A\nmakeAVIS=x.exe\nB%1", "A\r\nBC:\\v\\a.mpg\r\n", "x.exe"},
      {"makeAVIS=x.exe\nA\nmakeAVIS\nB", "makeAVIS=x.exe\r\nA\r\nB\r\n", "makeAVIS.exe"},
  };
  // Each also with CR LF breaks, and with a last one: a file that is its own
  // joined text is handed on as it is read, the directive line cut out.
  const auto with_cr_lf = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
      out += c;
    }
    return out;
  };
  for (const Case& c : cases) {
    const std::string ended = c.content.back() == '\n' ? c.content : c.content + "\n";
    for (const std::string& content : {c.content, with_cr_lf(c.content), with_cr_lf(ended)}) {
      FakeSystem fake;
      fake.files.files[kTxt] = content;
      const std::optional<TemplateFile> loaded = Load(fake);
      ASSERT_TRUE(loaded) << content;
      EXPECT_EQ(ScriptOf(*loaded, "C:\\v\\a.mpg"), c.script) << content;
      EXPECT_EQ(loaded->avi_wrapper, c.avi_wrapper) << content;
      EXPECT_TRUE(fake.files.written.empty());
    }
  }
}

// The template is read once: every script comes from the text read then,
// so the directive found there is the line left out, whatever the file
// holds by the time a script is written.
TEST(TemplateFile, EveryScriptComesFromTheTextReadOnce) {
  FakeSystem fake;
  fake.files.files[kTxt] = "A(\"%1\")\r\nmakeAVIS=x.exe\r\nB\r\n";
  const std::optional<TemplateFile> loaded = Load(fake);
  ASSERT_TRUE(loaded);
  fake.files.files[kTxt] = "makeAVIS=y.exe\r\nC\r\nD\r\n";
  EXPECT_EQ(ScriptOf(*loaded, "v"), "A(\"v\")\r\nB\r\n");
  EXPECT_EQ(ScriptOf(*loaded, "w"), "A(\"w\")\r\nB\r\n");
  EXPECT_EQ(loaded->avi_wrapper, "x.exe");
}

TEST(TemplateFile, SuppliesNothingWhenItYieldsNoLine) {
  struct Case {
    const char* why;
    bool exists;
    std::string content;
    bool unreadable;
  } cases[] = {
      {"missing", false, "", false},
      {"0 bytes", true, "", false},
      {"NUL first", true, std::string("\0x", 2), false},
      {"unreadable", true, "A\r\n", true},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    if (c.exists) fake.files.files[kTxt] = c.content;
    if (c.unreadable) fake.files.unreadable.insert(kTxt);
    EXPECT_FALSE(Load(fake).has_value()) << c.why;
    EXPECT_TRUE(fake.files.written.empty()) << c.why;
  }
}

}  // namespace
