#include "system/turns.h"

#include <algorithm>

#include "platform/process_context.h"
#include "platform/text_rules.h"
#include "text/text_ops.h"

namespace {

// How many numbers a start tries before it goes on without a turn: only
// locks left by something else than these starts could make it try more
// than one.
constexpr int kNumbersTried = 64;
// The seals lie in the upper half of the numbers, the tickets in the lower
// (they begin anew at 0 whenever no lock is held, so they stay small).
constexpr std::uint64_t kFirstSeal = platform::LockSet::kNumberLimit / 2;
// Two turns drawing the same seal at once is a chance of one in 2^39; a
// few more tries make it none.
constexpr int kSealsTried = 4;

// A seal's number: random where the system gives random bytes; else made
// of this process's id and a count, still no other living start's.
std::uint64_t DrawSeal() {
  static std::uint64_t drawn = 0;
  unsigned char bytes[8];
  std::uint64_t value = 0;
  if (platform::FillRandom(bytes, sizeof bytes)) {
    for (const unsigned char byte : bytes) value = value << 8 | byte;
  } else {
    value = static_cast<std::uint64_t>(platform::ProcessId()) << 16 | (++drawn & 0xFFFF);
  }
  return kFirstSeal + value % (platform::LockSet::kNumberLimit - kFirstSeal);
}

}  // namespace

platform::LockSet* TicketTurns::Locks() {
  if (open_locks_) {
    OpenLocks open = std::move(open_locks_);
    open_locks_ = nullptr;
    locks_ = open();
  }
  return locks_.get();
}

void TicketTurns::Take(const std::function<void()>& on_waiting) {
  platform::LockSet* const locks = Locks();
  if (!locks || ticket_) return;
  if (!locks->LockGuard()) {
    log_.Write("wartet nicht, bis es an der Reihe ist: die Reihenfolge lässt sich nicht führen");
    return;
  }
  // Every lock held is below the kept number: where none is, no start
  // waits or has the turn, and the tickets begin anew, staying small.
  std::uint64_t number = locks->Number();
  if (number >= kFirstSeal - kNumbersTried || !locks->HeldBelow(number)) number = 0;
  for (int tried = 0; tried < kNumbersTried && !ticket_; ++tried, ++number)
    if (locks->Hold(number)) ticket_ = number;
  if (ticket_ && !locks->SetNumber(*ticket_ + 1)) {
    locks->Release(*ticket_);
    ticket_.reset();
  }
  locks->UnlockGuard();
  // A turn without a seal could not be told from the next one of its
  // number: a start made inside it would take it for over and wait for it.
  for (int tried = 0; ticket_ && tried < kSealsTried && !seal_; ++tried) {
    const std::uint64_t seal = DrawSeal();
    if (locks->Hold(seal)) seal_ = seal;
  }
  if (ticket_ && !seal_) {
    locks->Release(*ticket_);
    ticket_.reset();
  }
  if (!ticket_) {
    log_.Write("wartet nicht, bis es an der Reihe ist: keine Wartenummer frei");
    return;
  }
  // Each wait ends when the start waited for is done or dead; one ahead
  // of it may still hold a lock, so the look is taken again.
  bool told = false;
  while (const std::optional<std::uint64_t> ahead = locks->HeldBelow(*ticket_)) {
    if (!told && on_waiting) on_waiting();
    told = true;
    locks->WaitUntilFree(*ahead);
  }
}

void TicketTurns::GiveBack() {
  if (!locks_ || !ticket_) return;
  // The seal first: while it is held, so is the turn.
  locks_->Release(*seal_);
  seal_.reset();
  locks_->Release(*ticket_);
  ticket_.reset();
}

bool TicketTurns::HeldElsewhere(std::uint64_t seal) {
  platform::LockSet* const locks = seal >= kFirstSeal ? Locks() : nullptr;
  return locks && locks->IsHeld(seal);
}

TurnsMarkedForTools::TurnsMarkedForTools(TicketTurns::OpenLocks open_locks,
                                         const std::optional<std::string>& found, Mark mark,
                                         EventLog& log)
    : turns_(std::move(open_locks), log),
      found_(found.has_value()),
      enclosing_(found ? ParseTurnMarker(*found) : std::nullopt),
      mark_(std::move(mark)),
      log_(log) {}

Turns::Refusal TurnsMarkedForTools::Take(const std::string& video,
                                         const std::function<void()>& on_waiting) {
  if (held_ || marked_) return Refusal::kNone;
  TurnMarker marker;
  if (enclosing_) marker.videos = enclosing_->videos;
  const std::uint64_t own = MarkedVideo(video);
  if (std::find(marker.videos.begin(), marker.videos.end(), own) != marker.videos.end())
    return Refusal::kVideoOfAnEnclosingStart;
  if (marker.videos.size() > kMostEnclosingStarts) return Refusal::kNestedTooDeep;
  marker.videos.push_back(own);
  if (enclosing_ && enclosing_->seal && turns_.HeldElsewhere(*enclosing_->seal)) {
    Tell(Way::kInsideTheEnclosingTurn);
    marker.seal = enclosing_->seal;
  } else {
    if (found_) Tell(Way::kOwnTurn);
    turns_.Take(on_waiting);
    held_ = true;
    marker.seal = turns_.Seal();
  }
  mark_(TurnMarkerText(marker));
  marked_ = true;
  return Refusal::kNone;
}

void TurnsMarkedForTools::GiveBack() {
  if (marked_) mark_(std::nullopt);
  marked_ = false;
  if (!held_) return;
  held_ = false;
  turns_.GiveBack();
}

// Each way once in the log, the first time it is taken.
void TurnsMarkedForTools::Tell(Way way) {
  const bool inside = way == Way::kInsideTheEnclosingTurn;
  bool& told = inside ? told_inside_ : told_own_;
  if (told) return;
  told = true;
  log_.Write(inside ? "ist an der Reihe des Starts, dessen Indexer ihn gestartet hat"
                    : "nimmt sich eine eigene Nummer: kein Start hält die Nummer, die " +
                          std::string(kTurnHeldVariable) + " nennt");
}

std::unique_ptr<platform::LockSet> SystemTurnLocks(const std::optional<std::string>& place,
                                                   EventLog& log) {
  if (!place) {
    log.Write("ohne Reihenfolge: kein Ort dafür");
    return nullptr;
  }
  platform::Result<std::unique_ptr<platform::LockSet>> set = platform::LockSet::Open(*place);
  if (!set) {
    // The place and the system's words are both spelled exactly (UTF-8 on
    // Windows, whatever the code page).
    const platform::Failure& failure = set.failure();
    log.Write("ohne Reihenfolge: kann " + platform::Utf8OfExact(failure.path) + " nicht öffnen: " +
              platform::Utf8OfExact(platform::DescribeSystemError(failure.reason)));
    return nullptr;
  }
  return std::move(*set);
}

std::unique_ptr<Turns> SystemTurns(const std::optional<std::string>& place, EventLog& log) {
  return std::make_unique<TurnsMarkedForTools>(
      [place, &log] { return SystemTurnLocks(place, log); },
      platform::EnvironmentVariable(kTurnHeldVariable),
      [](const std::optional<std::string>& value) {
        platform::SetEnvironmentValue(kTurnHeldVariable, value);
      },
      log);
}

std::optional<std::string> PosixTurnsPlace(const EnvironmentLookup& environment,
                                           const FolderCheck& is_private) {
  std::optional<std::string> runtime = environment("XDG_RUNTIME_DIR");
  if (runtime && IsFullPath(*runtime, kPosixPaths)) {
    while (runtime->size() > 1 && runtime->back() == '/') runtime->pop_back();
    if (is_private(*runtime))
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
