#pragma once

// The program's built-in settings: the indexing tools it looks for, their
// parameters, the script template used where no template file serves, and
// the names its template files use.

#include <array>
#include <string_view>

// One indexing tool that may lie beside the program.
struct IndexingTool {
  const char* executable;     // file name in the program folder
  const char* parameter_key;  // its key in the parameter file
  const char* builtin_parameters;
  int template_line;  // built-in template line made active for it
};

// The tools in the order they are looked for: the first one found is used.
inline constexpr std::array<IndexingTool, 2> kIndexingTools{{
    {"DGAVCIndex.exe", "DGAVCIndex_Param", "-i \"%1\" -o \"%1.dga\" -a -e", 1},
    {"DGIndex.exe", "DGIndex_Param", "-OM=2 -IF=[%1] -OF=[%1] -exit", 3},
}};

// The built-in template line made active when no indexing tool was found.
inline constexpr int kNoIndexerTemplateLine = 4;

// The built-in script template: ten lines separated by a single CR, no break
// after the last. "%1" stands for the video path; the last line is the
// directive naming the AVI wrapper.
inline constexpr char kBuiltInTemplate[] =
    "#load_stdcall_plugin(\"yadif.dll\")\r"
    "#AVCSource(\"%1.dga\")\r"
    "#AVISource(\"%1\")\r"
    "#MPEG2Source(\"%1.d2v\")\r"
    "#DirectShowSource(\"%1\", FPS=25)\r"
    "#crop(0, 0, 64, 544)\r"
    "#AutoCrop()\r"
    "#Yadif()\r"
    "#fadein(15).fadeout(15)\r"
    "makeAVIS";

// What a video's script adds to its name ("clip.mkv.avs").
inline constexpr char kScriptSuffix[] = ".avs";

// The template directive that names the AVI wrapper, and the wrapper it
// names when it stands alone on its line.
inline constexpr char kAviWrapperDirective[] = "makeAVIS";
inline constexpr char kDefaultAviWrapper[] = "makeAVIS.exe";

// The template line "indexer=<file name>" names the indexer of the videos
// that use the template; an empty name, none.
inline constexpr char kIndexerDirective[] = "indexer";
// The template line "parameters=<parameters>" gives the indexer's
// parameters for the videos that use the template, over the parameter
// file's line; an empty value, the video alone (kUnknownIndexerParameters).
inline constexpr char kParametersDirective[] = "parameters";

// A parameter file's key for an indexer is its file name without the
// extension and this ("ffmsindex_Param"); an indexer the program does not
// know gets the video alone as its parameters.
inline constexpr char kParameterKeySuffix[] = "_Param";
// The key of the exit codes that count as an indexer's success
// ("ffmsindex_SuccessCodes=0"); never written by the program.
inline constexpr char kSuccessCodesKeySuffix[] = "_SuccessCodes";
inline constexpr char kUnknownIndexerParameters[] = "\"%1\"";
// The key of the index an indexer writes, "%1" for the video
// ("ffmsindex_Index=%1.ffindex"); never written by the program.
inline constexpr char kIndexKeySuffix[] = "_Index";

// The types of video a folder's files are taken as (besides every type
// that has a template of its own): their extensions, in small letters.
inline constexpr std::array<std::string_view, 18> kVideoTypes{
    "avi",  "flv", "m2t", "m2ts", "m2v", "m4v", "mkv",  "mov", "mp4",
    "mpeg", "mpg", "mts", "ogv",  "ts",  "vob", "webm", "wmv", "264",
};
