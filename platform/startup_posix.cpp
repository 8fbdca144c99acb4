// Start-up facts, inherited process state, text rules and the crash handler
// on POSIX systems. Only generic POSIX code lives here.
#include "platform/startup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <optional>
#include <string>

#include "platform/posix_util.h"

namespace {

// The folded character of each byte below 0x80.
using AsciiFolds = std::array<unsigned long, 0x80>;

// The folds of the bytes below 0x80 when each of them is on its own the
// character of that code in the locale's character set, as in every
// ASCII-based one; nullopt otherwise. Such bytes then need no decoding.
std::optional<AsciiFolds> FoldsOfAscii() {
  AsciiFolds folds{};
  for (unsigned b = 1; b < 0x80; ++b) {
    const char byte = static_cast<char>(b);
    std::mbstate_t state{};
    wchar_t wide = 0;
    if (std::mbrtowc(&wide, &byte, 1, &state) != 1 || static_cast<unsigned>(wide) != b)
      return std::nullopt;
    folds[b] = static_cast<unsigned long>(std::towlower(static_cast<std::wint_t>(b)));
  }
  return folds;
}

// Case-insensitive equality by the user's locale: characters, not bytes,
// where the locale is multibyte. Bytes that do not decode compare as bytes.
// ascii (from FoldsOfAscii, or nullptr) lets ASCII bytes skip the decoder,
// which is most of the cost of looking through a large template.
bool LocaleEqualsIgnoringCase(std::string_view a, std::string_view b, bool multibyte,
                              const AsciiFolds* ascii) {
  if (!multibyte) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    }
    return true;
  }
  struct Decoder {
    std::string_view text;
    std::size_t pos = 0;
    std::mbstate_t state{};
    const AsciiFolds* ascii;
    // The next character, folded; bytes that do not decode are offset past
    // every wide character so that they only ever equal the same byte.
    unsigned long Next() {
      wchar_t wide = 0;
      const unsigned char first = static_cast<unsigned char>(text[pos]);
      if (first < 0x80 && ascii && std::mbsinit(&state)) {
        ++pos;
        return (*ascii)[first];
      }
      std::size_t length = std::mbrtowc(&wide, text.data() + pos, text.size() - pos, &state);
      if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
        state = std::mbstate_t{};
        return 0x110000ul + static_cast<unsigned char>(text[pos++]);
      }
      pos += length == 0 ? 1 : length;
      return static_cast<unsigned long>(std::towlower(static_cast<std::wint_t>(wide)));
    }
  };
  // Most lines of a template differ from a directive's name in their first
  // character, an ASCII one: they are told apart before any decoding.
  if (ascii && !a.empty() && !b.empty()) {
    const unsigned char first_a = static_cast<unsigned char>(a[0]);
    const unsigned char first_b = static_cast<unsigned char>(b[0]);
    if (first_a < 0x80 && first_b < 0x80 && (*ascii)[first_a] != (*ascii)[first_b]) return false;
  }
  Decoder da{a, 0, {}, ascii}, db{b, 0, {}, ascii};
  while (da.pos < a.size() && db.pos < b.size())
    if (da.Next() != db.Next()) return false;
  return da.pos == a.size() && db.pos == b.size();
}

// The lead bytes of the locale's character set when it is a double-byte one:
// the bytes that begin an incomplete character on their own.
LeadBytes LocaleLeadBytes() {
  LeadBytes lead;
  if (MB_CUR_MAX != 2) return lead;
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    std::mbstate_t state{};
    wchar_t wide;
    if (std::mbrtowc(&wide, &byte, 1, &state) == static_cast<std::size_t>(-2))
      lead.AddRange(static_cast<unsigned char>(b), static_cast<unsigned char>(b));
  }
  return lead;
}

// The current directory as the system names it (no link in it), or nullopt
// when it cannot be named: removed, out of reach, or too long to report.
std::optional<std::string> CurrentDirectory() {
  std::string buffer(256, '\0');
  while (true) {
    if (getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::char_traits<char>::length(buffer.data()));
      if (buffer.empty() || buffer.front() != '/') return std::nullopt;
      return buffer;
    }
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

// directory + "/" + relative, byte for byte: links are not resolved and "."
// or ".." are not folded, so the path still means what it meant here.
std::string JoinPath(const std::string& directory, const std::string& relative) {
  return directory.back() == '/' ? directory + relative : directory + "/" + relative;
}

class PosixProgramStartup : public Startup {
 public:
  PosixProgramStartup(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // A relative path names a file in the current directory, but the tools
  // run elsewhere: each argument is made absolute here. An argument
  // that cannot be is not exact.
  std::vector<ProgramArgument> Arguments() override {
    std::vector<ProgramArgument> arguments;
    for (int i = 1; i < argc_; ++i) {
      const std::string given = argv_[i];
      if (given.empty()) continue;
      if (given.front() == '/') {
        arguments.push_back({given, true});
        continue;
      }
      const std::optional<std::string> cwd = CurrentDirectory();
      arguments.push_back(cwd ? ProgramArgument{JoinPath(*cwd, given), true}
                              : ProgramArgument{given, false});
    }
    return arguments;
  }

  std::string ExecutablePath() override { return OwnExecutablePath(); }

 private:
  int argc_;
  char** argv_;
};

void CrashBeepAndExit(int) {
  RingTerminalBell();
  _exit(0);
}

}  // namespace

void PreparePosixProcess() {
  // In order: open() takes the lowest free number.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened > fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &action, nullptr);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
}

std::unique_ptr<Startup> PosixStartup(int argc, char** argv) {
  return std::make_unique<PosixProgramStartup>(argc, argv);
}

TextRules SystemTextRules() {
  TextRules rules;
  rules.paths = kPosixPaths;
  rules.lead_bytes = LocaleLeadBytes();
  // The locale is set once, before this: its character size is too.
  const bool multibyte = MB_CUR_MAX > 1;
  std::shared_ptr<const AsciiFolds> ascii;
  if (multibyte) {
    if (const std::optional<AsciiFolds> folds = FoldsOfAscii())
      ascii = std::make_shared<const AsciiFolds>(*folds);
  }
  rules.equals_ignoring_case = [multibyte, ascii](std::string_view a, std::string_view b) {
    return LocaleEqualsIgnoringCase(a, b, multibyte, ascii.get());
  };
  return rules;
}

void InstallCrashHandler() {
  // A stack of its own, so that a stack overflow still reaches the handler.
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = CrashBeepAndExit;
  action.sa_flags = static_cast<int>(SA_ONSTACK | SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
    sigaction(signal_number, &action, nullptr);
}
