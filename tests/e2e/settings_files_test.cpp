// End to end: the parameter file and the template file beside the real
// program, byte for byte, and what they make the tools receive.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

namespace e2e {
namespace {

using Runs = std::vector<ToolRun>;

// text as a 16-bit big-endian file holds it: a NUL byte first.
std::string Utf16BigEndian(const std::string& text) {
  std::string bytes;
  // The NUL is built with a count because the literal "\0" alone would be taken as an empty
  // string. Each byte is widened on its own, so only ASCII text comes out right: "DG" becomes 00
  // 44 00 47.
  for (const char c : text) bytes += std::string(1, '\0') + c;
  return bytes;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Comment lines of size bytes in all, each ended by CR LF.
std::string Padding(std::size_t size) {
  std::string text;
  while (text.size() + 66 <= size) text += std::string(64, ';') + "\r\n";
  return text + std::string(size - text.size() - 2, ';') + "\r\n";
}

TEST(EndToEndParameterFile, ALineWithTheKeySetsTheParametersAndNothingIsRewritten) {
  // Words of the expected indexer arguments with "%1" for the video; none
  // means the indexer's built-in parameters.
  struct Case {
    const char* why;
    std::string indexer;
    std::string content;
    Words arguments;
  } cases[] = {
      {"key in small letters",
       "DGIndex.exe",
       "dgindex_param=-OM=2 -IF=[%1] -OF=[%1]\r\n",
       {"-OM=2", "-IF=[%1]", "-OF=[%1]"}},
      {"the first of two, LF breaks",
       "DGAVCIndex.exe",
       "other=1\nDGAVCIndex_Param=--in \"%1\" --index \"%1.dga\"\nDGAVCIndex_Param=second\n",
       {"--in", "%1", "--index", "%1.dga"}},
      {"blank before \"=\"", "DGIndex.exe", "DGIndex_Param =x\r\n", {}},
      {"empty value", "DGAVCIndex.exe", "DGAVCIndex_Param=\r\n", {}},
      {"unrelated lines only", "DGAVCIndex.exe", "[DGAVCIndex]\r\nParam=x\r\n", {}},
      {"a line break only", "DGAVCIndex.exe", "\r\n", {}},
      {"UTF-8 byte-order mark",
       "DGAVCIndex.exe",
       "\xEF\xBB\xBF"
       "DGAVCIndex_Param=x %1\r\n",
       {}},
      {"NUL first: another encoding", "DGIndex.exe", Utf16BigEndian("DGIndex_Param=x %1\r\n"), {}},
      // The file is looked into as far as its first MiB: a line that ends
      // there counts, one that runs past it does not.
      {"a file of exactly a MiB, the key its last line",
       "DGIndex.exe",
       Padding(kMiB - 23) + "DGIndex_Param=mine %1\r\n",
       {"mine", "%1"}},
      {"the key line across the MiB's end",
       "DGIndex.exe",
       Padding(kMiB - 10) + "DGIndex_Param=mine %1\r\n",
       {}},
      {"a file of exactly a MiB, the key its last line without a break",
       "DGIndex.exe",
       Padding(kMiB - 21) + "DGIndex_Param=mine %1",
       {"mine", "%1"}},
      {"the key line across the MiB's end, the MiB ending in its value",
       "DGIndex.exe",
       Padding(kMiB - 17) + "DGIndex_Param=mine %1\r\n",
       {}},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string indexer = h.ProgramDir() + c.indexer;
    h.AddTool(indexer);
    h.AddTool(h.ProgramDir() + "makeAVIS.exe");
    h.WriteFile(h.SettingsBase() + ".ini", c.content);
    const std::string video = h.AddVideo("clip.mpg");
    Words arguments;
    for (const std::string& word : c.arguments) arguments.push_back(Filled(word, video));
    if (c.arguments.empty()) {
      arguments =
          c.indexer == "DGIndex.exe" ? Mpeg2IndexerArguments(video) : AvcIndexerArguments(video);
    }

    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    EXPECT_EQ(h.RunsOf(indexer), Runs({{arguments, h.VideoDir()}})) << c.why;
    EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".ini"), c.content) << c.why;
    EXPECT_EQ(h.RunsOf(h.ProgramDir() + "makeAVIS.exe").size(), 1u) << c.why;
  }
}

TEST(EndToEndParameterFile, OnlyAnIndexerFoundWritesTheDefaultsAndOnlyIntoNothing) {
  struct Case {
    const char* why;
    bool indexer;
    std::optional<std::string> before, after;  // nullopt: no file
  } cases[] = {
      {"missing: created", true, std::nullopt, kDefaultParameterFile},
      {"0 bytes: written", true, "", kDefaultParameterFile},
      {"no indexer: not created", false, std::nullopt, std::nullopt},
      {"no indexer: not read", false, "", ""},
  };
  for (const Case& c : cases) {
    Harness h;
    if (c.indexer) h.AddTool(h.ProgramDir() + "DGIndex.exe");
    if (c.before) h.WriteFile(h.SettingsBase() + ".ini", *c.before);
    const std::string video = h.AddVideo("clip.mpg");
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".ini"), c.after) << c.why;
    if (c.indexer) {
      EXPECT_EQ(h.RunsOf(h.ProgramDir() + "DGIndex.exe"),
                Runs({{Mpeg2IndexerArguments(video), h.VideoDir()}}))
          << c.why;
    }
  }
}

// A success codes line that cannot be read fails the video with a reason
// that quotes it, before anything is done: it never lets a code succeed.
TEST(EndToEndParameterFile, ASuccessCodesLineThatIsNoListFailsTheVideoWithItsQuote) {
  for (const char* line : {"DGAVCIndex_SuccessCodes=O", "dgavcindex_successcodes=4294967296",
                           "DGAVCIndex_SuccessCodes=0,,1"}) {
    Harness h;
    const UsualTools tools(h, {1, false});
    const std::string ini = h.SettingsBase() + ".ini";
    h.WriteFile(ini, kDefaultParameterFile + line + "\r\n");
    const std::string video = h.AddVideo("clip.mkv");
    const Tree before = TreeOf(h);

    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << line;
    if (Harness::ReasonsObservable()) {
      EXPECT_EQ(ProgramLines(run),
                Words{ProgramName() + ": " + video + ": die Zeile " + line + " in " + ini +
                      " lässt sich nicht lesen – Codes mit Komma trennen (0, 2)"})
          << line;
    }
    EXPECT_TRUE(SameTree(
        TreeOf(h), Changed(before, {{h.SamplePath(), FileEntry(SampleFile(kAvcSourceLine))}})))
        << line << ": no script";
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << line;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << line;
  }
}

// A parameter file kept as a link to the user's dot-files stays a link: the
// line of an indexer without one goes into the file the link leads to, or,
// where that cannot be written, nowhere, and the log says so.
TEST(EndToEndParameterFile, AParameterFileKeptAsALinkStaysOne) {
  struct Case {
    const char* why;
    bool through_another_link;  // the link leads to a link beside it
    bool read_only;             // the file it leads to is marked read-only
  } cases[] = {
      {"a link", false, false},
      {"a link to a link", true, false},
      {"what it leads to is marked read-only", false, true},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string ini = h.SettingsBase() + ".ini";
    const std::string dots = h.VideoDir() + "dots";
    h.MakeDir(dots);
    const std::string users = dots + h.VideoDir().back() + "vidbinder.ini";
    const std::string mine = "; my dot-files\n";
    h.WriteFile(users, mine);
    const std::string middle = h.ProgramDir() + "middle.ini";
    if (c.through_another_link ? !h.MakeSymlink(middle, users) || !h.MakeSymlink(ini, "middle.ini")
                               : !h.MakeSymlink(ini, users))
      GTEST_SKIP() << "no symbolic link can be made here (Wine makes none for a Windows program)";
    const std::string link = h.KindOf(ini);
    // Marked so, it is not replaced, whoever runs the program.
    if (c.read_only) {
      std::filesystem::permissions(users,
                                   std::filesystem::perms::owner_write |
                                       std::filesystem::perms::group_write |
                                       std::filesystem::perms::others_write,
                                   std::filesystem::perm_options::remove);
    }
    const std::string indexer = h.ProgramDir() + "ffmsindex";
    h.AddTool(indexer);
    h.AddTool(h.ProgramDir() + "makeAVIS.exe");
    h.WriteFile(h.SettingsBase() + ".mkv.txt",
                "FFVideoSource(\"%1\")\r\nindexer=ffmsindex\r\nmakeAVIS\r\n");
    const std::string video = h.AddVideo("clip.mkv");

    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    EXPECT_EQ(h.RunsOf(indexer), Runs({{{video}, h.VideoDir()}})) << c.why;
    EXPECT_EQ(h.KindOf(ini), link) << c.why << ": the link stays";
    const std::string added = "ffmsindex_Param=\"%1\"";
    EXPECT_EQ(h.ReadFile(users), c.read_only ? mine : mine + added + "\r\n") << c.why;
    const std::string log = h.ReadFile(h.LogPath()).value_or("");
    EXPECT_EQ(log.find("kann die Zeile " + added + " nicht in " + users + " eintragen: ") !=
                  std::string::npos,
              c.read_only)
        << c.why << ": " << log;
    EXPECT_EQ(h.Names(dots.substr(0, dots.size() - 4)), Words({"clip.mkv", "clip.mkv.avs", "dots"}))
        << c.why << ": nothing left beside";
  }
}

TEST(EndToEndTemplateFile, TheTemplateIsTheScriptAndItsDirectiveNamesTheWrapper) {
  // In content and wrapper, "@" stands for another folder that holds a
  // wrapper of its own; script holds "%1" for the video.
  struct Case {
    const char* why;
    std::string content;
    std::string script;
    std::string wrapper;  // the stand-in that is started; "" for none
  } cases[] = {
      {"directive in capitals", "AVISource(\"%1\")\r\nMAKEAVIS\r\n", "AVISource(\"%1\")\r\n",
       "makeAVIS.exe"},
      {"directive with a path", "makeAVIS=@other.exe\r\nDirectShowSource(\"%1\")\r\n",
       "DirectShowSource(\"%1\")\r\n", "@other.exe"},
      {"directive with an empty value", "makeAVIS=\r\nAVISource(\"%1\")\r\n",
       "AVISource(\"%1\")\r\n", ""},
      {"the plain directive beats a name above it", "makeAVIS=x.exe\r\nmakeAVIS\r\nA(\"%1\")\r\n",
       "makeAVIS=x.exe\r\nA(\"%1\")\r\n", "makeAVIS.exe"},
      {"the first directive with a value wins, the second stays in the script",
       "makeAVIS=@other.exe\r\nmakeAVIS=x.exe\r\nA(\"%1\")\r\n", "makeAVIS=x.exe\r\nA(\"%1\")\r\n",
       "@other.exe"},
      {"a trailing blank makes no directive", "makeAVIS \r\nA\r\n", "makeAVIS \r\nA\r\n", ""},
      {"no directive", "A(\"%1\")", "A(\"%1\")\r\n", ""},
      {"lines used as they are", "#AVCSource(\"%1.dga\")\nDirectShowSource(\"%1\")\n%1%1\nmakeAVIS",
       "#AVCSource(\"%1.dga\")\r\nDirectShowSource(\"%1\")\r\n%1%1\r\n", "makeAVIS.exe"},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string elsewhere = h.VideoDir() + "more tools" + h.VideoDir().back();
    h.MakeDir(elsewhere);
    auto place = [&](std::string text) {
      for (std::size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, elsewhere);
      return text;
    };
    const UsualTools tools(h);
    const Words wrappers = {tools.wrapper, h.ProgramDir() + "x.exe", elsewhere + "other.exe"};
    for (std::size_t i = 1; i < wrappers.size(); ++i) h.AddTool(wrappers[i]);
    const std::string content = place(c.content);
    h.WriteFile(h.SettingsBase() + ".txt", content);
    const std::string video = h.AddVideo("clip.mkv");

    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    EXPECT_EQ(h.ReadFile(video + ".avs"), Filled(c.script, video)) << c.why;
    EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".txt"), content) << c.why;
    EXPECT_EQ(h.ReadFile(h.SamplePath()), std::nullopt) << c.why;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}})) << c.why;
    std::string started = place(c.wrapper);
    if (!c.wrapper.empty() && c.wrapper[0] != '@') started = h.ProgramDir() + c.wrapper;
    for (const std::string& wrapper : wrappers) {
      EXPECT_EQ(h.RunsOf(wrapper),
                wrapper == started ? Runs({{WrapperArguments(video), h.ProgramDir()}}) : Runs{})
          << c.why << ": " << wrapper;
    }
  }
}

// The parameter file's line named after the AVI wrapper gives its
// parameters, "%1" the video, or for a script that is only wrapped the
// script without its ".avs": AVFS's "avfs.exe script.avs" in both cases.
TEST(EndToEndTemplateFile, TheWrappersOwnLineGivesItsParameters) {
  struct Case {
    const char* why;
    std::string name;  // the video's
    bool answer_yes;
    std::string script;  // what the wrapper is given: "@" for the video folder
  } const cases[] = {
      {"a video", "Film, Teil 1 [2019].mkv", false, "@Film, Teil 1 [2019].mkv.avs"},
      {"a script only wrapped", "Film, Teil 1 [2019].mkv.avs", true,
       "@Film, Teil 1 [2019].mkv.avs"},
      {"a script taken as a video", "clip.avs", false, "@clip.avs.avs"},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string avfs = h.ProgramDir() + "avfs.exe";
    h.AddTool(avfs);
    h.WriteFile(h.SettingsBase() + ".txt", "FFVideoSource(\"%1\")\r\nmakeAVIS=avfs.exe\r\n");
    h.WriteFile(h.SettingsBase() + ".ini", kDefaultParameterFile + "avfs_Param=\"%1.avs\"\r\n");
    const std::string video = h.AddVideo(c.name);

    const ProgramRun run = h.Run({video}, c.answer_yes);
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    const std::string script = h.VideoDir() + c.script.substr(1);
    EXPECT_EQ(h.RunsOf(avfs), Runs({{{script}, h.ProgramDir()}})) << c.why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << c.why;
    EXPECT_EQ(h.RunsOf(tools.indexer).size(), c.answer_yes ? 0u : 1u) << c.why;
    EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".ini"),
              kDefaultParameterFile + "avfs_Param=\"%1.avs\"\r\n")
        << c.why;
  }
}

TEST(EndToEndTemplateFile, ScriptInputWithoutAWrapperAsksNothing) {
  for (const char* content : {"makeAVIS=\r\nAVISource(\"%1\")\r\n", "AVISource(\"%1\")\r\n"}) {
    Harness h;
    const UsualTools tools(h);
    h.WriteFile(h.SettingsBase() + ".txt", content);
    const std::string video = h.AddVideo("film.avs");
    const ProgramRun run = h.Run({video}, true);
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << content;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << content;
    EXPECT_EQ(h.ReadFile(video + ".avs"), "AVISource(\"" + video + "\")\r\n") << content;
    EXPECT_EQ(h.RunsOf(tools.indexer).size(), 1u) << content;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << content;
  }
}

TEST(EndToEndTemplateFile, ATemplateWithoutLinesLeavesTheBuiltInInCharge) {
  for (const std::string& content : {std::string(), std::string("\0A\r\n", 4)}) {
    Harness h;
    const UsualTools tools(h);
    h.WriteFile(h.SettingsBase() + ".txt", content);
    const std::string video = h.AddVideo("clip.mkv");
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << content.size() << " bytes";
    EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine));
    EXPECT_EQ(h.ReadFile(h.SamplePath()), SampleFile(kAvcSourceLine));
    EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".txt"), content) << "left untouched";
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}}));
  }
}

TEST(EndToEndTemplateFile, TheSampleCopiedBackIsATemplate) {
  Harness h;
  const std::string mpeg2_indexer = h.ProgramDir() + "DGIndex.exe";
  h.AddTool(mpeg2_indexer);
  h.AddTool(h.ProgramDir() + "makeAVIS.exe");
  const std::string video = h.AddVideo("clip.mpg");
  ASSERT_TRUE(EndedWithBeeps(h.Run({video}), 0));
  const std::optional<std::string> sample = h.ReadFile(h.SamplePath());
  ASSERT_EQ(sample, SampleFile(kMpeg2SourceLine));
  h.WriteFile(h.SettingsBase() + ".txt", *sample);

  // Another indexer now, but the file's source line stays the active one.
  const std::string avc_indexer = h.ProgramDir() + "DGAVCIndex.exe";
  h.AddTool(avc_indexer);
  const ProgramRun run = h.Run({video});
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kMpeg2SourceLine));
  EXPECT_EQ(h.ReadFile(h.SamplePath()), sample) << "not written again";
  EXPECT_EQ(h.RunsOf(avc_indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}}));
  EXPECT_EQ(h.RunsOf(h.ProgramDir() + "makeAVIS.exe"),
            Runs({{WrapperArguments(video), h.ProgramDir()}}));
}

// A template's parameters line gives the indexer's parameters for the
// videos of that template, over the parameter file's line, which still
// serves every other type: the vob videos get the template's words, the mpg
// ones the file's, and the line is no part of the script.
TEST(EndToEndTemplateFile, ATemplatesParametersLineWinsForItsTypeOnly) {
  const std::string kIni = "DGIndex_Param=-OM=2 -IF=[%1] -OF=[%1] -exit\r\n";
  struct Case {
    const char* why;
    std::string vob_template, general;  // "" for none
    std::string vob_indexer;            // what runs for the vob video
    Words vob_words;                    // "%1" for the video
    Words mpg_words;                    // "%1" for the video; none: the file's line
    std::string vob_script;             // "%1" for the video
  } cases[] = {
      {"the ready title line",
       "MPEG2Source(\"%1.d2v\")\r\nindexer=DGIndex.exe\r\nparameters=-om 2 -i \"%*\" -o \"%1\" "
       "-exit\r\nmakeAVIS\r\n",
       "",
       "DGIndex.exe",
       {"-om", "2", "-i", "%1", "-o", "%1", "-exit"},
       {},
       "MPEG2Source(\"%1.d2v\")\r\n"},
      {"empty: the video alone",
       "A(\"%1\")\r\nparameters=\r\nmakeAVIS\r\n",
       "",
       "DGIndex.exe",
       {"%1"},
       {},
       "A(\"%1\")\r\n"},
      {"its name in capitals",
       "A\r\nPARAMETERS=-x %1\r\nmakeAVIS\r\n",
       "",
       "DGIndex.exe",
       {"-x", "%1"},
       {},
       "A\r\n"},
      {"the first of two counts, the second stays in the script",
       "A\r\nparameters=-a %1\r\nparameters=-b\r\nmakeAVIS\r\n",
       "",
       "DGIndex.exe",
       {"-a", "%1"},
       {},
       "A\r\nparameters=-b\r\n"},
      {"another indexer: no line of its own is added to the file",
       "A\r\nindexer=other.exe\r\nparameters=-y \"%1\"\r\nmakeAVIS\r\n",
       "",
       "other.exe",
       {"-y", "%1"},
       {},
       "A\r\n"},
      {"the general template's serves every type that uses it",
       "",
       "G\r\nparameters=-g %1\r\nmakeAVIS\r\n",
       "DGIndex.exe",
       {"-g", "%1"},
       {"-g", "%1"},
       "G\r\n"},
  };
  for (const Case& c : cases) {
    Harness h;
    for (const char* tool : {"DGIndex.exe", "other.exe", "makeAVIS.exe"})
      h.AddTool(h.ProgramDir() + tool);
    h.WriteFile(h.SettingsBase() + ".ini", kIni);
    if (!c.vob_template.empty()) h.WriteFile(h.SettingsBase() + ".vob.txt", c.vob_template);
    if (!c.general.empty()) h.WriteFile(h.SettingsBase() + ".txt", c.general);
    const std::string vob = h.AddVideo("clip.vob");
    const std::string mpg = h.AddVideo("clip.mpg");
    auto filled = [](const Words& words, const std::string& video) {
      Words out;
      for (const std::string& word : words) out.push_back(Filled(word, video));
      return out;
    };

    const ProgramRun run = h.Run({vob, mpg});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    EXPECT_EQ(h.ReadFile(vob + ".avs"), Filled(c.vob_script, vob)) << c.why;
    const Runs mpg_run{{c.mpg_words.empty() ? Mpeg2IndexerArguments(mpg) : filled(c.mpg_words, mpg),
                        h.VideoDir()}};
    const Runs vob_run{{filled(c.vob_words, vob), h.VideoDir()}};
    if (c.vob_indexer == "DGIndex.exe") {
      EXPECT_EQ(h.RunsOf(h.ProgramDir() + "DGIndex.exe"), Runs({vob_run[0], mpg_run[0]})) << c.why;
    } else {
      EXPECT_EQ(h.RunsOf(h.ProgramDir() + c.vob_indexer), vob_run) << c.why;
      EXPECT_EQ(h.RunsOf(h.ProgramDir() + "DGIndex.exe"), mpg_run) << c.why;
    }
    EXPECT_EQ(h.ReadFile(h.SettingsBase() + ".ini"), kIni) << c.why;
  }
}

}  // namespace
}  // namespace e2e
