// Start-up facts and text rules on Windows. Only Win32 code lives here.
#include "platform/startup.h"

#include <climits>

#include "app/command_line.h"
#include "platform/win32_util.h"

namespace {

// The lead bytes of the ANSI code page when the system uses a double-byte
// one; no ranges otherwise.
LeadBytes AnsiLeadBytes() {
  LeadBytes lead;
  if (GetSystemMetrics(SM_DBCSENABLED) == 0) return lead;
  CPINFO info;
  if (!GetCPInfo(CP_ACP, &info)) return lead;
  // At most six ranges, as pairs of first and last byte, ended by a 0 pair.
  for (int i = 0; i + 1 < MAX_LEADBYTES; i += 2) {
    if (info.LeadByte[i] == 0 && info.LeadByte[i + 1] == 0) break;
    lead.AddRange(info.LeadByte[i], info.LeadByte[i + 1]);
  }
  return lead;
}

// Equality without regard to case as the user's locale defines it.
bool LocaleEqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() > INT_MAX || b.size() > INT_MAX) return false;
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                        b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace

std::vector<ProgramArgument> ArgumentsOfCommandLines(std::string_view ansi_line,
                                                     std::wstring_view wide_line,
                                                     const LeadBytes& lead) {
  const std::vector<std::string> ansi = ProgramArgumentsOf<char>(ansi_line, lead);
  const std::vector<std::wstring> wide = ProgramArgumentsOf<wchar_t>(wide_line);
  std::vector<ProgramArgument> arguments;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    const bool exact = i < wide.size() && WideFromAnsi(ansi[i]) == wide[i];
    arguments.push_back({ansi[i], exact});
  }
  return arguments;
}

// argc_ and argv_ are not used: Windows keeps the command line as one text.
std::vector<ProgramArgument> RealStartup::Arguments() {
  return ArgumentsOfCommandLines(GetCommandLineA(), GetCommandLineW(), rules_.lead_bytes);
}

std::string RealStartup::ExecutablePath() { return OwnModuleFileName(); }

TextRules SystemTextRules() {
  TextRules rules;
  rules.paths = kWindowsPaths;
  rules.lead_bytes = AnsiLeadBytes();
  rules.equals_ignoring_case = LocaleEqualsIgnoringCase;
  return rules;
}
