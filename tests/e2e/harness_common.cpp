// The parts of the end-to-end harness that are the same on every system:
// files by path, and how records compare and print.
#include "tests/e2e/harness.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Bytes as a C string literal would spell them, so that failures show CR,
// LF and NUL.
void PrintBytes(const std::string& bytes, std::ostream* out) {
  *out << '"';
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE9 is negative and would widen to ffffffe9; as
    // unsigned char it prints as \xe9.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *out << '\\' << c;
    } else if (c == '\r') {
      *out << "\\r";
    } else if (c == '\n') {
      *out << "\\n";
    } else if (byte < 0x20 || byte >= 0x7F) {
      *out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << unsigned{byte} << std::dec;
    } else {
      *out << c;
    }
  }
  *out << '"';
}

}  // namespace

std::string Harness::ProgramDir() const { return program_dir_; }
std::string Harness::VideoDir() const { return video_dir_; }

// Replaces whatever the file held; binary mode keeps CR and LF exactly as given. The folder must
// already exist.
void Harness::WriteFile(const std::string& path, const std::string& bytes) const {
  std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream failed, and flushing brings out errors still hidden
  // in the buffer, so this one check covers all three; the destructor would swallow them.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void Harness::Touch(const std::string& path) const {
  const fs::file_time_type time = fs::last_write_time(fs::path(path));
  fs::last_write_time(fs::path(path), time + std::chrono::seconds(1));
}

void Harness::ReplaceKeepingTimes(const std::string& path, const std::string& bytes) const {
  const std::string other = path + ".new";
  WriteFile(other, bytes);
  fs::last_write_time(fs::path(other), fs::last_write_time(fs::path(path)));
  fs::rename(fs::path(other), fs::path(path));
}

std::optional<std::string> Harness::ReadFile(const std::string& path) const {
  std::error_code error;
  // Checked before opening, since opening a FIFO to read could block for lack of a writer. With
  // the error code, a missing path yields nullopt instead of an exception.
  if (!fs::is_regular_file(fs::path(path), error)) return std::nullopt;
  std::ifstream in(fs::path(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file sets failbit on bytes here, yet str() still returns "", so empty stays distinct
  // from nullopt.
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Harness::AddVideo(const std::string& name) const {
  const std::string path = VideoDir() + name;
  WriteFile(path, kVideoBytes);
  return path;
}

void Harness::MakeDir(const std::string& path) const { fs::create_directories(fs::path(path)); }

std::vector<std::string> Harness::Names(const std::string& dir) const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(dir)))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order; sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// The overlap value that RunsOf also stores takes no part, so runs differing only there are equal.
bool operator==(const ToolRun& a, const ToolRun& b) {
  return a.arguments == b.arguments && a.working_dir == b.working_dir;
}

bool operator==(const Box& a, const Box& b) {
  return a.caption == b.caption && a.text == b.text && a.question == b.question;
}

void PrintTo(const ToolRun& run, std::ostream* out) {
  *out << "{arguments {";
  for (std::size_t i = 0; i < run.arguments.size(); ++i) {
    if (i) *out << ", ";
    PrintBytes(run.arguments[i], out);
  }
  *out << "} in ";
  PrintBytes(run.working_dir, out);
  *out << "}";
}

void PrintTo(const Box& box, std::ostream* out) {
  *out << (box.question ? "{question " : "{notice ");
  PrintBytes(box.caption, out);
  *out << ": ";
  PrintBytes(box.text, out);
  *out << "}";
}

}  // namespace e2e
