#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace platform {

// Why a system operation failed: the system's own error number (errno on
// POSIX, GetLastError() on Windows), or, where the system gave none, a
// reason of the caller's own ("it is read-only"), held by the value itself
// so that it outlives whatever text it was made from.
struct SystemError {
  long code = 0;
  std::string reason;
};

// The error the last failed call of this thread left (errno,
// GetLastError()).
SystemError LastSystemError();

// The system's words for error in the user's language (POSIX: strerror_l
// in the user's messages locale; Windows: FormatMessageW in the thread's
// display language, else as the system chooses), without a final period or
// line break, spelled as ExactOf spells text (Windows: UTF-8, whatever the
// code page); the reason where there is no code; "" for neither. Where the
// words leave a place for a name ("%1 ist keine zulässige Win32-Anwendung"),
// subject, the file concerned in the same spelling, fills it, or else "die
// Datei".
std::string DescribeSystemError(const SystemError& error, std::string_view subject = {});

// The system's words for the signal that ended a process, in the same
// language ("Speicherzugriffsfehler" for 11 in German); "" where the system
// has no signals or no words for it.
std::string DescribeSignal(long signal);

// Whether error says that the file is there but cannot be run as a
// program as it is (POSIX: no execute permission, or no format the system
// runs), which the user mends by making it executable.
bool IsNotExecutable(const SystemError& error);

// An expected failure, as every layer returns it: what was being done
// ("write", "start", "list"), the file or tool it concerned, and why.
struct Failure {
  std::string what;
  std::string path;
  SystemError reason;
};

// A value, or the failure that kept it from being had. A call whose
// failure is not worth a reason answers with std::optional or bool
// instead, and says so where it is declared.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Result(Failure failure) : held_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT
  explicit operator bool() const { return held_.index() == 0; }
  T& operator*() { return std::get<0>(held_); }
  const T& operator*() const { return std::get<0>(held_); }
  T* operator->() { return &std::get<0>(held_); }
  const T* operator->() const { return &std::get<0>(held_); }
  const Failure& failure() const { return std::get<1>(held_); }

 private:
  std::variant<T, Failure> held_;
};

// Done, or the failure.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: implicit
  explicit operator bool() const { return !failure_; }
  const Failure& failure() const { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace platform
