#include "tests/support/indexer_models.h"

#include <cstdlib>

namespace indexer_models {

std::string Act::Reading() const {
  std::string lines;
  for (const auto& [key, value] : reading) lines += key + "=" + value + "\n";
  return lines;
}

std::vector<std::string> Act::ValuesOf(std::string_view key) const {
  std::vector<std::string> values;
  for (const auto& [name, value] : reading)
    if (name == key) values.push_back(value);
  return values;
}

std::string_view ArgumentsAfterProgram(std::string_view line) {
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    const std::size_t close = line.find('"', 1);
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && static_cast<unsigned char>(line[i]) > ' ') ++i;
  }
  while (i < line.size() && line[i] != '\0' && static_cast<unsigned char>(line[i]) <= ' ') ++i;
  return line.substr(i);
}

namespace {

// How the stand-in's index begins, for it to know one again.
const std::string kIndexStart = "FFMS2 index of ";

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// The files of a numbered series as DGIndex's "-ai" and "-AIF=" load them:
// while the file exists, the next one's name has the number after the last
// "_" of the whole name counted up (reprinted without leading zeros).
std::vector<std::string> Series(std::string name, const std::string& folder, bool unix_rule,
                                ToolFiles& files) {
  std::vector<std::string> loaded;
  for (int guard = 0; guard < 1000; ++guard) {
    const bool full =
        unix_rule ? (!name.empty() && name[0] == '\\') || (name.size() > 1 && name[1] == ':')
                  : name.find('\\') != std::string::npos;
    const std::string path = full ? name : folder + "\\" + name;
    if (!files.Readable(path)) break;
    loaded.push_back(path);
    const std::size_t underscore = name.rfind('_');
    if (underscore == std::string::npos) break;
    std::size_t digits = underscore + 1;
    if (digits >= name.size() || name[digits] < '0' || name[digits] > '9') break;
    std::size_t end = digits;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    const long next = std::strtol(name.c_str() + digits, nullptr, 10) + 1;
    name = name.substr(0, digits) + std::to_string(next) + name.substr(end);
  }
  return loaded;
}

// What DGIndex does once it has read its line.
struct DgindexRun {
  Act act;
  std::vector<std::string> opened;
  std::optional<std::string> output;
  bool exit = false;
  bool preview = false;
  bool hidden = false;
  // DGAVCIndex: its own few options, and its output written as named.
  bool avc = false;
};

void Finish(DgindexRun& run, ToolFiles& files) {
  Act& act = run.act;
  for (const std::string& name : run.opened) act.reading.emplace_back("opened", name);
  if (run.output) act.reading.emplace_back("out", *run.output);
  act.reading.emplace_back("exit", run.exit ? "1" : "0");
  act.reading.emplace_back("preview", run.preview ? "1" : "0");
  if (run.opened.empty() || !run.output) {
    // Its message box in hide mode, then the exit; else its window stays.
    if (run.hidden) {
      act.exit_code = 1;
    } else {
      act.end = Act::End::kWaits;
    }
    return;
  }
  // A preview writes nothing; without "-exit" the window stays after it.
  if (run.avc) {
    std::string index = "DGAVCIndex\r\n";
    for (const std::string& name : run.opened) index += name + "\r\n";
    if (!files.Write(*run.output, index)) act.exit_code = 1;
  } else if (!run.preview) {
    std::string project = "DGIndexProjectFile16\r\n" + std::to_string(run.opened.size()) + "\r\n";
    for (const std::string& name : run.opened) project += name + "\r\n";
    project += "\r\nFINISHED  100.00% VIDEO\r\n";
    act.output += "DGIndex: [100%] - FINISHED\r\n";
    if (!files.Write(*run.output + ".d2v", project)) act.exit_code = 1;
  }
  if (!run.exit) act.end = Act::End::kWaits;
}

// The Unix style: a loop over options, as parse_cli.cpp reads them.
void ReadUnixStyle(std::string_view lp, const std::string& folder, DgindexRun& run,
                   ToolFiles& files) {
  std::size_t p = 0;
  const auto at = [&lp](std::size_t k) { return k < lp.size() ? lp[k] : '\0'; };
  const auto blanks = [&] {
    while (at(p) == ' ' || at(p) == '\t') ++p;
  };
  bool in_quote = false;  // one state for every name of the line
  const auto read_name = [&] {
    std::string name;
    while (true) {
      if (!in_quote && (at(p) == ' ' || at(p) == '\t' || at(p) == '\0')) break;
      if (in_quote && at(p) == '\0') break;
      if (at(p) == '"') {
        if (!in_quote) {
          in_quote = true;
          ++p;  // and the byte after it is taken, whatever it is
        } else {
          in_quote = false;
          ++p;
          break;
        }
      }
      if (at(p) == '\0') break;
      name += at(p++);
    }
    return name;
  };
  const auto full = [&folder](const std::string& name) {
    const bool is_full = (!name.empty() && name[0] == '\\') || (name.size() > 1 && name[1] == ':');
    return is_full ? name : folder + "\\" + name;
  };
  // strncmp(opt, key, 3): a key of three letters matches any option it
  // begins, a shorter one only itself.
  const auto is = [](const std::string& opt, std::string_view key, std::size_t n = 3) {
    return opt.compare(0, n, std::string(key), 0, n) == 0 && (key.size() >= n || opt == key);
  };
  while (true) {
    blanks();
    if (at(p) != '-') break;
    ++p;
    std::string opt;
    while (at(p) != ' ' && at(p) != '\t' && at(p) != '\0') opt += at(p++);
    if (is(opt, "i")) {
      do {
        blanks();
        const std::string name = full(read_name());
        run.act.reading.emplace_back("in", name);
        if (files.Readable(name)) run.opened.push_back(name);
      } while (at(p) != '\0' && at(p + 1) != '-');
    } else if (run.avc) {
      if (opt == "o") {
        blanks();
        run.output = read_name();  // as given, its ".dga" with it
      } else if (opt == "e") {
        run.exit = true;
      } else if (opt == "h") {
        run.hidden = true;
        run.act.reading.emplace_back("window", "hide");
      }
    } else if (is(opt, "ai")) {
      blanks();
      const std::string first = read_name();
      run.act.reading.emplace_back("in", full(first));
      for (const std::string& name : Series(first, folder, true, files)) run.opened.push_back(name);
    } else if (is(opt, "o") || is(opt, "od")) {
      blanks();
      run.output = full(read_name());
    } else if (is(opt, "exit", 4)) {
      run.exit = true;
    } else if (is(opt, "pre")) {
      run.preview = true;
    } else if (is(opt, "om") || is(opt, "fo") || is(opt, "ia") || is(opt, "yr") || is(opt, "drc") ||
               is(opt, "dsd") || is(opt, "dsa")) {
      blanks();
      if (at(p) != '\0') ++p;  // one byte
    } else if (is(opt, "rg") || is(opt, "vp") || is(opt, "ap") || is(opt, "pp") ||
               is(opt, "mergin", 5) || is(opt, "tn")) {
      while (at(p) != '-' && at(p) != '\0') ++p;
    } else if (is(opt, "at")) {
      blanks();
      if (at(p) != '-' && at(p) != '\0') read_name();
    }
  }
}

// The old style: every key found in the upper-cased line, its value read
// from the line itself at the same place.
void ReadOldStyle(std::string_view lp, const std::string& folder, DgindexRun& run,
                  ToolFiles& files) {
  const std::string uc = Upper(lp);
  const auto find = [&uc](std::string_view key) { return uc.find(key); };
  const auto either = [&](std::string_view long_key, std::string_view key) {
    const std::size_t found = find(long_key);
    return found != std::string::npos ? found : find(key);
  };
  char open = '[', close = ']';
  if (const std::size_t set = either("-SET-DELIMITER=", "-SD="); set != std::string::npos) {
    const std::size_t value = lp.find('=', set) + 1;
    open = close = value < lp.size() ? lp[value] : '\0';
  }
  run.act.reading.emplace_back("delimiter", std::string(1, open));
  // [start, end) of the value after the key at k: from the first opening
  // delimiter after it to the first closing one after that; nullopt where
  // DGIndex would follow a null pointer.
  const auto group = [&](std::size_t k) -> std::optional<std::pair<std::size_t, std::size_t>> {
    const std::size_t start = lp.find(open, k);
    if (start == std::string_view::npos) return std::nullopt;
    return std::make_pair(start + 1, lp.find(close, start + 2));
  };
  const auto old_full = [&folder](const std::string& name) {
    return name.find('\\') != std::string::npos ? name : folder + "\\" + name;
  };
  const std::size_t series = either("-AUTO-INPUT-FILES=", "-AIF=");
  const std::size_t list = either("-INPUT-FILES=", "-IF=");
  if (series != std::string::npos) {
    const auto value = group(series);
    if (!value || value->second == std::string_view::npos) {
      run.act.reading.emplace_back("crash", "-AIF");
      return;
    }
    const std::string first(lp.substr(value->first, value->second - value->first));
    run.act.reading.emplace_back("in", old_full(first));
    run.opened = Series(first, folder, false, files);
  } else if (list != std::string::npos) {
    const auto value = group(list);
    if (!value) {
      run.act.reading.emplace_back("crash", "-IF");
      return;
    }
    std::size_t s = value->first;
    const std::size_t end = value->second;
    do {
      // A comma anywhere in the rest of the line, the value's or not.
      std::size_t cut = lp.find(',', s);
      if (cut == std::string_view::npos && s + 1 <= lp.size()) cut = lp.find(close, s + 1);
      std::string name;
      if (cut != std::string_view::npos) {
        name = std::string(lp.substr(s, cut - s));
        s = cut + 1;
      } else {
        name = std::string(lp.substr(s));
        s = end;
      }
      const std::string path = old_full(name);
      run.act.reading.emplace_back("in", path);
      if (files.Readable(path)) run.opened.push_back(path);
    } while (end != std::string_view::npos && s < end);
  } else if (either("-BATCH-FILES=", "-BF=") != std::string::npos) {
    run.act.reading.emplace_back("batch", "1");
  }
  std::size_t k = find("-OUTPUT-FILE=");
  for (std::string_view key : {"-OF=", "-OUTPUT-FILE-DEMUX=", "-OFD="})
    if (k == std::string::npos) k = find(key);
  if (k != std::string::npos) {
    run.exit = find("-EXIT") != std::string::npos;
    const auto value = group(k);
    if (!value || value->second == std::string_view::npos) {
      run.act.reading.emplace_back("crash", "-OF");
      run.output.reset();
      return;
    }
    const std::string name(lp.substr(value->first, value->second - value->first));
    const bool is_full = (!name.empty() && name[0] == '\\') || (name.size() > 1 && name[1] == ':');
    run.output = is_full ? name : folder + "\\" + name;
  }
  run.preview = find("-PREVIEW") != std::string::npos;
}

}  // namespace

Act ActAsDgindex(std::string_view lp, const std::string& folder, ToolFiles& files) {
  DgindexRun run;
  const std::string uc = Upper(lp);
  const char* window = uc.find("-MINIMIZE") != std::string::npos ? "minimize"
                       : uc.find("-HIDE") != std::string::npos   ? "hide"
                                                                 : "show";
  run.hidden = std::string(window) == "hide";
  if (lp.empty() || lp[0] != '-') {
    run.act.reading.emplace_back("style", "open-with");
    run.act.reading.emplace_back("window", window);
    run.act.end = Act::End::kWaits;
    return run.act;
  }
  const bool unix_style = lp.find('=') == std::string_view::npos;
  run.act.reading.emplace_back("style", unix_style ? "unix" : "old");
  run.act.reading.emplace_back("window", window);
  if (unix_style) {
    ReadUnixStyle(lp, folder, run, files);
  } else {
    ReadOldStyle(lp, folder, run, files);
    if (!run.act.ValuesOf("crash").empty()) {
      run.act.exit_code = static_cast<int>(0xC0000005u);
      return run.act;
    }
  }
  Finish(run, files);
  return run.act;
}

Act ActAsDgavcindex(std::string_view lp, const std::string& folder, ToolFiles& files) {
  DgindexRun run;
  run.avc = true;
  run.act.reading.emplace_back("style", "unix");
  ReadUnixStyle(lp, folder, run, files);
  Finish(run, files);
  return run.act;
}

Act ActAsDgindexNv(std::string_view lp, ToolFiles& files) {
  Act act;
  // Words at blanks outside quotes; in the word after "-i", a comma
  // outside quotes ends a name. Quotes are dropped.
  std::vector<std::vector<std::string>> words;  // each word's comma parts
  std::size_t p = 0;
  while (p < lp.size()) {
    while (p < lp.size() && (lp[p] == ' ' || lp[p] == '\t')) ++p;
    if (p >= lp.size()) break;
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (; p < lp.size() && (quoted || (lp[p] != ' ' && lp[p] != '\t')); ++p) {
      if (lp[p] == '"') {
        quoted = !quoted;
      } else if (lp[p] == ',' && !quoted) {
        parts.emplace_back();
      } else {
        parts.back() += lp[p];
      }
    }
    words.push_back(parts);
  }
  std::vector<std::string> opened;
  std::optional<std::string> output;
  bool exit = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string word = words[i].size() == 1 ? words[i][0] : std::string();
    if (word == "-i" && i + 1 < words.size()) {
      for (const std::string& name : words[++i]) {
        act.reading.emplace_back("in", name);
        if (files.Readable(name)) opened.push_back(name);
      }
    } else if (word == "-o" && i + 1 < words.size()) {
      std::string joined;
      for (const std::string& part : words[++i]) joined += (joined.empty() ? "" : ",") + part;
      output = joined;
    } else if (word == "-e") {
      exit = true;
    } else if (word == "-h") {
      act.reading.emplace_back("window", "hide");
    }
  }
  for (const std::string& name : opened) act.reading.emplace_back("opened", name);
  if (output) act.reading.emplace_back("out", *output);
  act.reading.emplace_back("exit", exit ? "1" : "0");
  if (!exit || opened.empty() || !output) {
    act.end = Act::End::kWaits;
    return act;
  }
  std::string index = "DGIndexNV\r\n";
  for (const std::string& name : opened) index += name + "\r\n";
  if (!files.Write(*output, index)) act.exit_code = 1;
  return act;
}

Act ActAsFfmsindex(const std::vector<std::string>& words, ToolFiles& files) {
  Act act;
  const auto fail = [&act](const std::string& message) {
    act.output += message + "\n";
    act.exit_code = 1;
    return act;
  };
  if (words.empty()) {
    act.output = "FFmpegSource2 indexing app\nUsage: ffmsindex [options] inputfile [outputfile]\n";
    return act;
  }
  std::optional<std::string> input, output;
  bool force = false, progress = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "-f") {
      force = true;
    } else if (word == "-p") {
      progress = false;
    } else if (word == "-v" || word == "-c" || word == "-k" || word == "--enable_drefs" ||
               word == "--use_absolute_path") {
      // Nothing the stand-in acts on.
    } else if (word == "-t" || word == "-s" || word == "-u") {
      if (i + 1 >= words.size()) return fail("Error: missing argument for " + word);
      const std::string& value = words[++i];
      char* end = nullptr;
      std::strtol(value.c_str(), &end, 10);
      if (word != "-u" && end == value.c_str())
        return fail("Error: invalid argument specified for " + word);
    } else if (!input) {
      input = word;
    } else if (!output) {
      output = word;
    } else {
      act.output += "Warning: ignoring unknown option " + word + "\n";
    }
  }
  if (!input || input->empty()) return fail("Error: no input file specified");
  if (!output) output = *input + ".ffindex";
  act.reading = {{"in", *input}, {"out", *output}, {"force", force ? "1" : "0"}};
  const std::optional<std::string> there = files.Read(*output);
  if (!force && there && there->rfind(kIndexStart, 0) == 0)
    return fail(
        "Error: index file already exists, use -f if you are sure you want to overwrite it.");
  act.output += progress ? "Indexing, please wait... 0% \r" : "";
  if (!files.Readable(*input)) {
    act.output += "\n";
    return fail("Failed to initialize indexing: Can't open '" + *input + "'");
  }
  act.output +=
      progress ? "Indexing, please wait... 100% \rIndexing, please wait... 100% \r\n" : "\n";
  act.output += progress ? "Writing index... " : "";
  if (!files.Write(*output, kIndexStart + *input + "\n"))
    return fail("Error writing index: Failed to open '" + *output + "'");
  act.output += progress ? "done.\n" : "";
  return act;
}

}  // namespace indexer_models
