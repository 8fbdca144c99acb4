#include "system/turns.h"

#include "system/real_system.h"

#include "platform/lock_set.h"
#include "platform/process_context.h"
#include "platform/text_rules.h"
#include "text/text_ops.h"

namespace {

// How many numbers a start tries before it goes on without a turn: only
// locks left by something else than these starts could make it try more
// than one.
constexpr int kNumbersTried = 64;

class SystemLocks : public TurnLocks {
 public:
  explicit SystemLocks(std::unique_ptr<platform::LockSet> set) : set_(std::move(set)) {}
  bool LockGuard() override { return set_->LockGuard(nullptr); }
  void UnlockGuard() override { set_->UnlockGuard(); }
  std::uint64_t Number() override { return set_->Number(); }
  bool SetNumber(std::uint64_t number) override { return set_->SetNumber(number); }
  bool Hold(std::uint64_t number) override { return set_->Hold(number); }
  void Release(std::uint64_t number) override { set_->Release(number); }
  std::optional<std::uint64_t> HeldBelow(std::uint64_t number) override {
    return set_->HeldBelow(number);
  }
  void WaitUntilFree(std::uint64_t number) override { set_->WaitUntilFree(number); }

 private:
  std::unique_ptr<platform::LockSet> set_;
};

bool IsFullPosixPath(const std::optional<std::string>& path) {
  return path && !path->empty() && path->front() == '/';
}

}  // namespace

TicketTurns::TicketTurns(std::unique_ptr<TurnLocks> locks, EventLog& log) : log_(log) {
  auto shared = std::make_shared<std::unique_ptr<TurnLocks>>(std::move(locks));
  open_locks_ = [shared] { return std::move(*shared); };
}

void TicketTurns::Take(const std::function<void()>& on_waiting) {
  if (open_locks_) {
    OpenLocks open = std::move(open_locks_);
    open_locks_ = nullptr;
    locks_ = open();
  }
  if (!locks_ || ticket_) return;
  if (!locks_->LockGuard()) {
    log_.Write("goes on without its turn: the turns cannot be kept");
    return;
  }
  // Every lock held is below the kept number: where none is, no start
  // waits or has the turn, and the tickets begin anew, staying small.
  std::uint64_t number = locks_->Number();
  if (number >= platform::LockSet::kNumberLimit || !locks_->HeldBelow(number)) number = 0;
  for (int tried = 0; tried < kNumbersTried && !ticket_; ++tried, ++number)
    if (locks_->Hold(number)) ticket_ = number;
  if (ticket_ && !locks_->SetNumber(*ticket_ + 1)) {
    locks_->Release(*ticket_);
    ticket_.reset();
  }
  locks_->UnlockGuard();
  if (!ticket_) {
    log_.Write("goes on without its turn: no ticket could be drawn");
    return;
  }
  // Each wait ends when the start waited for is done or dead; one ahead
  // of it may still hold a lock, so the look is taken again.
  bool told = false;
  while (const std::optional<std::uint64_t> ahead = locks_->HeldBelow(*ticket_)) {
    if (!told && on_waiting) on_waiting();
    told = true;
    locks_->WaitUntilFree(*ahead);
  }
}

void TicketTurns::GiveBack() {
  if (!locks_ || !ticket_) return;
  locks_->Release(*ticket_);
  ticket_.reset();
}

void TurnsMarkedForTools::Take(const std::function<void()>& on_waiting) {
  if (inside_a_turn_) {
    if (!told_) log_.Write("runs inside the turn of the start whose indexer started it");
    told_ = true;
    return;
  }
  if (held_) return;
  turns_.Take(on_waiting);
  held_ = true;
  mark_(std::string("1"));
}

void TurnsMarkedForTools::GiveBack() {
  if (!held_) return;
  held_ = false;
  mark_(std::nullopt);
  turns_.GiveBack();
}

std::unique_ptr<TurnLocks> SystemTurnLocks(const std::optional<std::string>& place, EventLog& log) {
  if (!place) {
    log.Write("runs without turns: there is no place for them");
    return nullptr;
  }
  platform::SystemError error;
  std::unique_ptr<platform::LockSet> set = platform::LockSet::Open(*place, &error);
  if (!set) {
    // The place and the system's words are both spelled exactly (UTF-8 on
    // Windows, whatever the code page).
    log.Write(platform::Utf8OfExactSpelling("runs without turns: cannot open " + *place + ": " +
                                            platform::DescribeSystemError(error)));
    return nullptr;
  }
  return std::make_unique<SystemLocks>(std::move(set));
}

std::optional<std::string> PosixTurnsPlace(const EnvironmentLookup& environment) {
  std::optional<std::string> runtime = environment("XDG_RUNTIME_DIR");
  if (IsFullPosixPath(runtime)) {
    while (runtime->size() > 1 && runtime->back() == '/') runtime->pop_back();
    return (*runtime == "/" ? std::string() : *runtime) + "/vidbinder/turns";
  }
  const std::optional<std::string> state = PosixEventLogFolder(environment);
  if (!state) return std::nullopt;
  return *state + "/turns";
}

std::string WindowsTurnsPlace(const EnvironmentLookup& environment) {
  // The log's folder: every spelling of %LOCALAPPDATA% that gives one log
  // gives one place for the turns too.
  const std::optional<std::string> folder = WindowsEventLogFolder(environment);
  std::string place = "Local\\Vidbinder-turns";
  if (!folder) return place;
  // FNV-1a over the folder's name as Windows reads it: letters that differ
  // in case, "/" and "\", a run of separators and one (but for the two
  // that lead a network path) are all alike.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  bool after_separator = false;
  for (std::size_t i = 0; i < folder->size(); ++i) {
    char c = AsciiLower((*folder)[i]);
    if (c == '/') c = '\\';
    if (c == '\\' && after_separator && i >= 2) continue;
    after_separator = c == '\\';
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  place += '-';
  for (int shift = 60; shift >= 0; shift -= 4) place += kHex[(hash >> shift) & 15];
  return place;
}

RealTurns::RealTurns(const std::optional<std::string>& place, EventLog& log)
    : tickets_([place, &log] { return SystemTurnLocks(place, log); }, log),
      marked_(
          tickets_, platform::EnvironmentVariable(kTurnHeldVariable).has_value(),
          [](const std::optional<std::string>& value) {
            platform::SetEnvironmentValue(kTurnHeldVariable, value);
          },
          log) {}
