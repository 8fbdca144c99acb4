#pragma once

// The program's built-in script template as the tests expect it, written out
// here from its documented behaviour rather than taken from its code: ten
// lines, the source line of the indexer found made active (its "#"
// removed), and the directive line "makeAVIS" last.

#include <string>
#include <vector>

namespace builtin_template {

// The source lines that each indexer makes active.
constexpr int kAvcSourceLine = 1;
constexpr int kMpeg2SourceLine = 3;
constexpr int kDirectShowSourceLine = 4;

inline std::vector<std::string> Lines(int active_line) {
  std::vector<std::string> lines = {"#load_stdcall_plugin(\"yadif.dll\")",
                                    "#AVCSource(\"%1.dga\")",
                                    "#AVISource(\"%1\")",
                                    "#MPEG2Source(\"%1.d2v\")",
                                    "#DirectShowSource(\"%1\", FPS=25)",
                                    "#crop(0, 0, 64, 544)",
                                    "#AutoCrop()",
                                    "#Yadif()",
                                    "#fadein(15).fadeout(15)",
                                    "makeAVIS"};
  lines[static_cast<std::size_t>(active_line)].erase(0, 1);
  return lines;
}

// Lines each followed by CR LF, as every file the program writes.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// text with every "%1" replaced by value.
inline std::string Filled(const std::string& text, const std::string& value) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("%1", start)) != std::string::npos; start = at + 2)
    out += text.substr(start, at - start) + value;
  return out + text.substr(start);
}

// The sample template file: all ten lines, "%1" left in place.
inline std::string Sample(int active_line) { return CrLfLines(Lines(active_line)); }

// The script for video: nine lines, without the directive.
inline std::string Script(const std::string& video, int active_line) {
  std::vector<std::string> lines = Lines(active_line);
  lines.pop_back();
  return Filled(CrLfLines(lines), video);
}

}  // namespace builtin_template
