#include "settings/settings.h"

#include <algorithm>

#include "settings/builtin_settings.h"
#include "text/line_list.h"
#include "text/part_lists.h"
#include "text/text_ops.h"

namespace {

// What a new parameter file holds: one line per known tool, with its
// built-in parameters.
std::string DefaultParameterText() {
  LineList lines;
  for (const IndexingTool& tool : kIndexingTools)
    lines.Append(std::string(tool.parameter_key) + "=" + tool.builtin_parameters);
  return lines.JoinedText();
}

// Whether name is a file's name alone: no folder, no drive, no "." or "..".
bool IsBareFileName(std::string_view name, const TextRules& rules) {
  if (name == "." || name == "..") return false;
  const LeadBytes no_lead_bytes;
  const LeadBytes& walk =
      rules.paths.separator_may_end_a_character ? rules.lead_bytes : no_lead_bytes;
  for (std::size_t i = 0; i < name.size(); i += walk.CharLength(name, i)) {
    if (rules.paths.separators.find(name[i]) != std::string_view::npos ||
        rules.paths.name_stops.find(name[i]) != std::string_view::npos)
      return false;
  }
  return true;
}

SettingsProblem Problem(SettingsProblem::Kind kind, platform::Failure failure,
                        const std::string& name = std::string()) {
  SettingsProblem problem;
  problem.kind = kind;
  problem.failure = std::move(failure);
  problem.name = name;
  return problem;
}

// The file a problem concerns, where the kind says why.
platform::Failure On(const char* what, const std::string& path) { return {what, path, {}}; }

}  // namespace

std::string VideoTypeOf(std::string_view name, const TextRules& rules) {
  std::string type = ExtensionOf(name, rules.paths, rules.lead_bytes);
  if (!type.empty()) type.erase(0, 1);
  for (char& c : type)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return type;
}

bool TakesPartLists(const VideoSettings& settings, const LeadBytes& lead) {
  return settings.indexer && NamesPartList(settings.indexer->parameters, lead);
}

bool IsVideoType(std::string_view type) {
  return std::find(kVideoTypes.begin(), kVideoTypes.end(), type) != kVideoTypes.end();
}

std::string SampleTemplatePath(const std::string& settings_base, const ProgramLocation& program,
                               const PathSyntax& paths) {
  std::string path = settings_base + std::string(paths.sample_template_suffix);
  if (!program.file_name.empty() && path == program.dir + program.file_name) path += ".sample";
  return path;
}

Settings::Settings(System& system, const ProgramLocation& program)
    : system_(system),
      program_(program),
      settings_base_(program.dir + WithoutExtension(program.file_name, system.text.paths,
                                                    system.text.lead_bytes)),
      parameters_(system, settings_base_ + ".ini", DefaultParameterText()) {}

const std::optional<TemplateFile>& Settings::TemplateAt(const std::string& path) {
  const auto known = templates_.find(path);
  if (known != templates_.end()) return known->second;
  return templates_[path] =
             LoadTemplateFile(system_, path, {kAviWrapperDirective, kDefaultAviWrapper});
}

bool Settings::HasOwnTemplate(const std::string& type) {
  return !type.empty() && TemplateAt(settings_base_ + "." + type + ".txt").has_value();
}

const TemplateFile* Settings::TemplateFor(const std::string& type, std::string* path) {
  const std::string type_path = settings_base_ + "." + type + ".txt";
  const std::string general_path = settings_base_ + ".txt";
  if (HasOwnTemplate(type)) {
    *path = type_path;
    return &*TemplateAt(type_path);
  }
  if (const std::optional<TemplateFile>& general = TemplateAt(general_path)) {
    *path = general_path;
    return &*general;
  }
  return nullptr;
}

const VideoSettings& Settings::ForType(const std::string& type) {
  const auto known = by_type_.find(type);
  if (known != by_type_.end()) return known->second;
  std::string path;
  const TemplateFile* file = TemplateFor(type, &path);
  return by_type_[type] = file ? FromTemplateFile(*file, path) : BuiltIn();
}

const std::string& Settings::NameSuffixOf(const std::string& type) {
  const auto known = name_suffixes_.find(type);
  if (known != name_suffixes_.end()) return known->second;
  std::string path;
  const TemplateFile* file = TemplateFor(type, &path);
  const ScriptTemplate built_in(kBuiltInTemplate);
  std::string suffix =
      (file ? file->script : built_in)
          .LongestNameSuffix(system_.text.lead_bytes, system_.text.paths.separators);
  if (suffix.size() <= std::string_view(kScriptSuffix).size()) suffix = kScriptSuffix;
  return name_suffixes_[type] = std::move(suffix);
}

VideoSettings Settings::FromTemplateFile(const TemplateFile& file, const std::string& path) {
  VideoSettings settings;
  settings.script = file.script;
  settings.avi_wrapper = file.avi_wrapper;
  TakeWrapperParameters(settings);
  if (!file.indexer) {
    TakeFoundIndexer(settings, file.parameters);
    return settings;
  }
  const std::string& name = *file.indexer;
  if (name.empty()) return settings;
  // Only a file beside the program: the line may not lead anywhere else.
  const std::string indexer_path = program_.dir + name;
  using Kind = SettingsProblem::Kind;
  if (!IsBareFileName(name, system_.text) ||
      system_.files.KindOf(indexer_path) == PathKind::kFolder) {
    settings.problem = Problem(Kind::kIndexerRefused, On("take the indexer of", path), name);
  } else if (name.find('=') != std::string::npos) {
    // "=" is no second half of a double-byte character in any code page.
    settings.problem = Problem(Kind::kIndexerNameWithEquals, On("take the indexer of", path), name);
  } else {
    // Beside the program first, so that a tool put there wins over one the
    // system has.
    std::optional<std::string> found;
    if (system_.files.IsExistingFile(indexer_path)) {
      found = indexer_path;
    } else if (system_.text.paths.indexers_on_search_path) {
      found = system_.tools.FindInFullSearchFolders(name);
    }
    if (!found) {
      settings.problem = Problem(Kind::kIndexerMissing, On("find", indexer_path), name);
      if (system_.text.paths.indexers_on_search_path)
        settings.problem->searched_folders = system_.tools.FullSearchFolders();
    } else if (IsProgramItself(*found)) {
      settings.problem = Problem(Kind::kIndexerIsProgram, On("run", *found), name);
    } else {
      settings.indexer = Indexer(name, *found, file.parameters, &settings.problem);
    }
  }
  return settings;
}

// By the file's identity: a link or another name of the program's file
// started as an indexer would start the program on the video again, and
// that one once more.
bool Settings::IsProgramItself(const std::string& path) {
  if (!program_identity_)
    program_identity_ = system_.files.FileIdentity(program_.dir + program_.file_name);
  return *program_identity_ && system_.files.FileIdentity(path) == *program_identity_;
}

// The indexer found beside the program, as settings for the videos it
// serves, or the problem that it is the program itself.
void Settings::TakeFoundIndexer(VideoSettings& settings,
                                const std::optional<std::string>& template_parameters) {
  const IndexingTool* tool = FoundIndexer();
  if (!tool) return;
  const std::string path = program_.dir + tool->executable;
  if (IsProgramItself(path)) {
    settings.problem =
        Problem(SettingsProblem::Kind::kIndexerIsProgram, On("run", path), tool->executable);
  } else {
    settings.indexer = Indexer(tool->executable, path, template_parameters, &settings.problem);
  }
}

void Settings::TakeWrapperParameters(VideoSettings& settings) {
  if (settings.avi_wrapper.empty()) return;
  // Named after its file, wherever the directive puts it:
  // "makeAVIS=C:\Tools\AVFS\avfs.exe" has "avfs_Param".
  const PathSyntax& paths = system_.text.paths;
  const std::string& wrapper = settings.avi_wrapper;
  const std::string file_name =
      wrapper.substr(FolderLength(wrapper, paths.folder_ends, system_.text.lead_bytes));
  settings.wrapper_parameters = parameters_.ValueIfGiven(
      WithoutExtension(file_name, paths, system_.text.lead_bytes) + kParameterKeySuffix);
}

const IndexingTool* Settings::FoundIndexer() {
  if (!found_indexer_) {
    found_indexer_ = nullptr;
    for (const IndexingTool& tool : kIndexingTools) {
      if (system_.files.IsExistingFile(program_.dir + tool.executable)) {
        found_indexer_ = &tool;
        break;
      }
    }
  }
  return *found_indexer_;
}

IndexerSettings Settings::Indexer(const std::string& file_name, const std::string& path,
                                  const std::optional<std::string>& template_parameters,
                                  std::optional<SettingsProblem>* problem) {
  IndexerSettings indexer{path, std::string(), std::nullopt, std::nullopt};
  // Its keys are named after it: "DGIndex_Param", "ffmsindex_SuccessCodes".
  const std::string name = WithoutExtension(file_name, system_.text.paths, system_.text.lead_bytes);
  const IndexingTool* known = nullptr;
  for (const IndexingTool& tool : kIndexingTools)
    if (EqualsIgnoringAsciiCase(file_name, tool.executable)) known = &tool;
  // A template's line is for its videos alone: the parameter file gets no
  // line on their account.
  if (template_parameters) {
    indexer.parameters =
        template_parameters->empty() ? kUnknownIndexerParameters : *template_parameters;
  } else if (known) {
    indexer.parameters = parameters_.Value(known->parameter_key);
    if (indexer.parameters.empty()) indexer.parameters = known->builtin_parameters;
  } else {
    indexer.parameters =
        parameters_.ValueAddedWhereMissing(name + kParameterKeySuffix, kUnknownIndexerParameters);
  }
  TakeIndexLine(name, indexer, problem);
  // A line that lists nothing lists no codes; one that cannot be read
  // fails its videos rather than let every code succeed.
  const std::optional<std::string> line = parameters_.Line(name + kSuccessCodesKeySuffix);
  if (!line) return indexer;
  std::optional<std::vector<std::int32_t>> codes =
      ExitCodeList(std::string_view(*line).substr(line->find('=') + 1));
  if (!codes) {
    if (!*problem)
      *problem = Problem(SettingsProblem::Kind::kSuccessCodesUnreadable,
                         On("read the success codes in", parameters_.Path()), *line);
  } else if (!codes->empty()) {
    indexer.success_codes = std::move(codes);
  }
  return indexer;
}

// The index line of the indexer name, where the parameter file has one that
// names something (an empty one names nothing, as an empty success codes
// line lists nothing). It must make a full path of a video's (else the
// index would lie wherever the program was started) that is neither the
// video nor its script, which a run writes or leaves and the check would
// take for the index.
void Settings::TakeIndexLine(const std::string& name, IndexerSettings& indexer,
                             std::optional<SettingsProblem>* problem) {
  const std::optional<std::string> line = parameters_.Line(name + kIndexKeySuffix);
  if (!line || line->size() == line->find('=') + 1) return;
  std::string pattern = line->substr(line->find('=') + 1);
  const TextRules& rules = system_.text;
  const std::string video = program_.dir + "v";
  const std::string index = FillPlaceholder(pattern, video, rules.lead_bytes);
  if (!IsFullPath(index, rules.paths) || index == video ||
      EqualsIgnoringAsciiCase(index, video + ".avs")) {
    if (!*problem)
      *problem = Problem(SettingsProblem::Kind::kIndexLineUnusable,
                         On("read the index line in", parameters_.Path()), *line);
    return;
  }
  indexer.index_pattern = std::move(pattern);
}

const VideoSettings& Settings::BuiltIn() {
  if (built_in_) return *built_in_;
  VideoSettings settings;
  const IndexingTool* tool = FoundIndexer();
  TakeFoundIndexer(settings, std::nullopt);
  // The indexer's source line made active; the sample file holds the
  // result (directive line included) for the user to start a template of
  // their own from.
  LineList lines(kBuiltInTemplate);
  const std::size_t active =
      static_cast<std::size_t>(tool ? tool->template_line : kNoIndexerTemplateLine);
  lines.SetLine(active, lines.Line(active).substr(1));
  const std::string sample = lines.JoinedText();
  // A sample that is already right is left alone, so a program folder the
  // user cannot write to serves once it holds one. Only as many bytes as
  // the sample has, and one more (a longer file is no right sample), are
  // read to tell. A problem of the indexer's, found first, is the one told.
  const std::string sample_path = SampleTemplatePath(settings_base_, program_, system_.text.paths);
  // The sample is written even for an indexer that cannot serve; that
  // problem is the one told.
  const std::optional<FilePrefix> found =
      ReadFilePrefix(system_.files, sample_path, sample.size() + 1);
  if (!found || found->bytes != sample) {
    const platform::Result<void> written = WriteWholeFile(system_.files, sample_path, sample);
    if (!written && !settings.problem)
      settings.problem = Problem(SettingsProblem::Kind::kSampleNotWritten, written.failure());
  }
  lines.Delete(lines.Count() - 1);  // the directive line
  settings.script = ScriptTemplate(lines.JoinedText());
  settings.avi_wrapper = kDefaultAviWrapper;
  TakeWrapperParameters(settings);
  built_in_ = std::move(settings);
  return *built_in_;
}

std::optional<TemplateFile> LoadTemplateFile(System& system, const std::string& path,
                                             const WrapperDirective& directive) {
  if (!system.files.IsExistingFile(path)) return std::nullopt;
  std::optional<std::string> text = ReadFileText(system.files, path);
  // Read to its first NUL, an empty text is one without a line.
  if (!text || text->empty()) return std::nullopt;
  TemplateFile result;
  std::vector<std::size_t> left_out;
  const CaseInsensitiveEquals& equals = system.text.equals_ignoring_case;
  // The directive alone on its line wins over one with a value above it.
  if (const std::optional<FoundLine> whole = FindLineByText(*text, directive.name, equals)) {
    result.avi_wrapper = directive.default_program;
    left_out.push_back(whole->index);
  } else if (const std::optional<FoundLine> named = FindLineByName(*text, directive.name, equals)) {
    result.avi_wrapper = named->Value();
    left_out.push_back(named->index);
  }
  if (const std::optional<FoundLine> indexer =
          FindLineByName(*text, kIndexerDirective, EqualsIgnoringAsciiCase)) {
    result.indexer = std::string(indexer->Value());
    left_out.push_back(indexer->index);
  }
  if (const std::optional<FoundLine> parameters =
          FindLineByName(*text, kParametersDirective, EqualsIgnoringAsciiCase)) {
    result.parameters = std::string(parameters->Value());
    left_out.push_back(parameters->index);
  }
  result.script = ScriptTemplate(std::move(*text), std::move(left_out));
  return result;
}
