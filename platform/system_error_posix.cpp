// System errors on POSIX systems: errno, and the system's words for an
// error or a signal in the user's language.
#include <locale.h>

#include <cerrno>
#include <cstring>

#include "platform/system_error.h"

namespace platform {
namespace {

// The user's messages locale (LC_MESSAGES, or LANGUAGE), its character set
// the program's (LC_CTYPE, set at its start): made at the first words asked
// for, so that a start where nothing fails loads no catalogue. Where the
// user's locale is not installed, the C locale's words.
locale_t MessagesLocale() {
  static const locale_t made = [] {
    const locale_t base = duplocale(LC_GLOBAL_LOCALE);
    if (base == locale_t{}) return base;
    const locale_t user = newlocale(LC_MESSAGES_MASK, "", base);
    return user != locale_t{} ? user : base;
  }();
  return made;
}

}  // namespace

SystemError LastSystemError() { return SystemError{errno, {}}; }

std::string DescribeSystemError(const SystemError& error, std::string_view) {
  if (error.code == 0) return error.reason;
  const int code = static_cast<int>(error.code);
  const locale_t words = MessagesLocale();
  return words != locale_t{} ? strerror_l(code, words) : std::strerror(code);
}

std::string DescribeSignal(long signal) {
  const locale_t words = MessagesLocale();
  const locale_t before = words != locale_t{} ? uselocale(words) : locale_t{};
  const char* name = strsignal(static_cast<int>(signal));
  std::string described = name != nullptr ? name : "";
  if (before != locale_t{}) uselocale(before);
  return described;
}

bool IsNotExecutable(const SystemError& error) {
  return error.code == EACCES || error.code == ENOEXEC;
}

}  // namespace platform
