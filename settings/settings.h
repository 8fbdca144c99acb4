#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/builtin_settings.h"
#include "settings/parameter_file.h"
#include "system/system.h"
#include "text/script_text.h"
#include "text/text_ops.h"

// The directive line that names the AVI wrapper in a template: the name
// alone on its line names default_program, "<name>=<program>" names that
// program (an empty one names none).
struct WrapperDirective {
  std::string_view name;
  std::string_view default_program;
};

// What a template file gives: the script's lines without the directive
// lines, the AVI wrapper it names ("" for none), the indexer its indexer
// line names (nullopt without one; "" for none), and the indexer's
// parameters its parameters line gives (nullopt without one).
struct TemplateFile {
  ScriptTemplate script;
  std::string avi_wrapper;
  std::optional<std::string> indexer;
  std::optional<std::string> parameters;
};

// The template file at path: the script's lines with "%1" for the video
// path, plus at most one wrapper directive line (found by the user's
// locale's case rules), one indexer line ("indexer=<name>") and one
// parameters line ("parameters=<parameters>"), their names by ASCII case
// rules; only the first of each counts, later ones are ordinary lines. It is read once, up to its
// first NUL. nullopt when the file is missing, unreadable or yields no line: the next template
// serves then. No failure leaves this step.
std::optional<TemplateFile> LoadTemplateFile(System& system, const std::string& path,
                                             const WrapperDirective& directive);

// The indexer a video is run through.
struct IndexerSettings {
  std::string path;        // its full path: beside the program, or on the search path
  std::string parameters;  // "%1" still in them
  // The exit codes that count as success, where the parameter file lists
  // them; without a list any code of 0 or more does.
  std::optional<std::vector<std::int32_t>> success_codes;
  // The index it writes, "%1" for the video, where the parameter file names
  // it: a run is then checked for it, and an index it is seen to write kept.
  std::optional<std::string> index_pattern;
};

// Why the videos of a type cannot be processed.
struct SettingsProblem {
  enum class Kind {
    kSampleNotWritten,  // the built-in template serves, but its sample could not be written
    kIndexerRefused,    // the template's indexer line names a folder or a path
    // The name it gives holds "=", which no parameter line's name can: its
    // line would never be found, and one added at every start.
    kIndexerNameWithEquals,
    // The indexer it names is not beside the program (nor, where the system
    // looks there, in the full folders of the search path).
    kIndexerMissing,
    kIndexerIsProgram,  // the indexer is the program's own file, by any name or link
    // The parameter file's success codes line of the indexer is no list of
    // exit codes: which codes succeed cannot be told.
    kSuccessCodesUnreadable,
    // The parameter file's index line names no full path for a video, or
    // the video itself or its script, which a check would take for the index.
    kIndexLineUnusable,
  };
  Kind kind = Kind::kSampleNotWritten;
  // What failed, on the file concerned: the sample, the template, the
  // indexer, the parameter file; its reason the system's where the sample
  // could not be written, else none (the kind says why).
  platform::Failure failure;
  // For kIndexerRefused and kIndexerNameWithEquals: the name the line
  // gives; for kSuccessCodesUnreadable and kIndexLineUnusable: the line as
  // the file holds it.
  std::string name;
  // For kIndexerMissing where the search path was looked in after the
  // program's folder: its full folders, in order.
  std::optional<std::vector<std::string>> searched_folders;
};

// What the videos of one type are processed with.
struct VideoSettings {
  ScriptTemplate script;    // the script's lines, "%1" still in them
  std::string avi_wrapper;  // "" when no AVI wrapper is to be started
  // The wrapper's own parameters, "%1" still in them, from the parameter
  // file's line named after it ("avfs_Param" for avfs.exe); nullopt
  // without one: its fixed patterns serve.
  std::optional<std::string> wrapper_parameters;
  std::optional<IndexerSettings> indexer;  // nullopt: none is run
  std::optional<SettingsProblem> problem;  // where set, nothing is done for such a video
};

// The settings of one start, read from the files beside the program as the
// videos need them, each file at most once, so every video of a type is
// processed with the same:
// - the template of a type, "<settings base>.<type>.txt", where it holds
//   lines; else the template file, "<settings base>.txt"; else the
//   built-in template, whose sample (with the source line of the indexer
//   found made active) is written beside the program for the user to start
//   a template of their own from;
// - the indexer that the template's indexer line names (beside the
//   program, else, where the system says so, in the full folders of the
//   search path), else the first indexing tool found beside the program;
// - its parameters, from the template's parameters line, else from the
//   parameter file (read only when an indexer needs it), else its built-in
//   ones;
// - the AVI wrapper's parameters, where the parameter file has a line for
//   them (read, never made, for a wrapper).
class Settings {
 public:
  Settings(System& system, const ProgramLocation& program);

  // The settings for videos of type (a video name's last extension, in
  // small letters, without the dot; "" for none).
  const VideoSettings& ForType(const std::string& type);

  // Whether type has a template file of its own.
  bool HasOwnTemplate(const std::string& type);

  // What the files named after a video of type add to its name: the
  // longest name suffix of its template's lines (".ffindex"), or the
  // script's ".avs" where that is as long. Nothing is written to tell, so a
  // video whose name leaves no room for them is refused before anything is.
  const std::string& NameSuffixOf(const std::string& type);

 private:
  // The template file at path, read once.
  const std::optional<TemplateFile>& TemplateAt(const std::string& path);
  // The template file that serves type, and its path; nullptr for the
  // built-in template.
  const TemplateFile* TemplateFor(const std::string& type, std::string* path);
  VideoSettings FromTemplateFile(const TemplateFile& file, const std::string& path);
  const VideoSettings& BuiltIn();
  // The first indexing tool present beside the program, looked for once.
  const IndexingTool* FoundIndexer();
  // The indexer of that name at path, with the template's parameters
  // where it gives them; *problem set where its success codes line cannot
  // be read.
  IndexerSettings Indexer(const std::string& file_name, const std::string& path,
                          const std::optional<std::string>& template_parameters,
                          std::optional<SettingsProblem>* problem);
  void TakeIndexLine(const std::string& name, IndexerSettings& indexer,
                     std::optional<SettingsProblem>* problem);
  bool IsProgramItself(const std::string& path);
  void TakeFoundIndexer(VideoSettings& settings,
                        const std::optional<std::string>& template_parameters);
  // The parameter file's line for the AVI wrapper settings name, if any.
  void TakeWrapperParameters(VideoSettings& settings);

  System& system_;
  const ProgramLocation program_;
  const std::string settings_base_;
  ParameterFile parameters_;
  std::map<std::string, std::optional<TemplateFile>> templates_;  // by path
  std::map<std::string, VideoSettings> by_type_;
  std::map<std::string, std::string> name_suffixes_;  // by type
  std::optional<VideoSettings> built_in_;
  std::optional<const IndexingTool*> found_indexer_;
  // The program's own file's identity, looked up once; nullopt inside
  // where it cannot be had.
  std::optional<std::optional<std::string>> program_identity_;
};

// Whether the videos of these settings take the parts of a DVD title as
// one video: their indexer's parameters name the list of parts ("%*" or
// "%,"). Otherwise the indexer would get the first part alone, and the
// script would cover the first GiB of a film.
bool TakesPartLists(const VideoSettings& settings, const LeadBytes& lead);

// The type of a video for its name: the name's last extension, ASCII
// letters made small, without the dot; "" where it has none.
std::string VideoTypeOf(std::string_view name, const TextRules& rules);

// Whether a file of that type is a video in a folder of videos: one of the
// common video types, or one with a template of its own.
bool IsVideoType(std::string_view type);

// The file the sample template is written to: settings_base with the
// system's sample suffix, and ".sample" more where that would be the
// program's own file.
std::string SampleTemplatePath(const std::string& settings_base, const ProgramLocation& program,
                               const PathSyntax& paths);
