#pragma once

// Turns across starts: of all the starts of one user, one at a time runs
// its indexer. The waiting starts take their turns in the order they
// asked for them, by the tickets drawn from a number kept beside the
// locks: the locks alone would let any waiter win. A start that dies
// gives back its turn, and its place in the queue, with its locks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "system/event_log.h"

class Turns {
 public:
  virtual ~Turns() = default;

  // Returns once this start has the turn; on_waiting runs once before the
  // wait when another start has it or is ahead in the queue. Never fails:
  // where turns cannot be had, the start goes on without one.
  virtual void Take(const std::function<void()>& on_waiting) = 0;
  // Gives the turn taken back; nothing where none is held.
  virtual void GiveBack() = 0;
};

// The locks the turns are kept by: platform::LockSet as the running system
// offers it, or a test's. Read there what each call does.
class TurnLocks {
 public:
  virtual ~TurnLocks() = default;
  virtual bool LockGuard() = 0;
  virtual void UnlockGuard() = 0;
  virtual std::uint64_t Number() = 0;
  virtual bool SetNumber(std::uint64_t number) = 0;
  virtual bool Hold(std::uint64_t number) = 0;
  virtual void Release(std::uint64_t number) = 0;
  virtual std::optional<std::uint64_t> HeldBelow(std::uint64_t number) = 0;
  virtual void WaitUntilFree(std::uint64_t number) = 0;
};

// Turns by tickets: a start draws the kept number under the guard and
// holds the lock of that number until it gives the turn back; its turn
// has come when no lock below its own is held. The locks are opened at the
// first Take, so that a start that runs no indexer never touches them;
// without locks (nullptr), every Take returns at once.
class TicketTurns : public Turns {
 public:
  using OpenLocks = std::function<std::unique_ptr<TurnLocks>()>;
  TicketTurns(OpenLocks open_locks, EventLog& log)
      : open_locks_(std::move(open_locks)), log_(log) {}
  TicketTurns(std::unique_ptr<TurnLocks> locks, EventLog& log);
  ~TicketTurns() override { TicketTurns::GiveBack(); }
  TicketTurns(const TicketTurns&) = delete;
  TicketTurns& operator=(const TicketTurns&) = delete;
  void Take(const std::function<void()>& on_waiting) override;
  void GiveBack() override;

 private:
  OpenLocks open_locks_;
  std::unique_ptr<TurnLocks> locks_;
  EventLog& log_;
  std::optional<std::uint64_t> ticket_;
};

// While a start holds its turn, the variable kTurnHeldVariable is set in
// its environment, and so in its indexer's. A start that finds it set was
// made inside another start's turn, by an indexer that runs the program
// itself: it takes no turn of its own (it would wait for the start that
// waits for it) and keeps the variable for the tools it starts.
inline constexpr char kTurnHeldVariable[] = "VIDBINDER_TURN_HELD";

class TurnsMarkedForTools : public Turns {
 public:
  // Sets (value) or removes (nullopt) kTurnHeldVariable.
  using Mark = std::function<void(const std::optional<std::string>& value)>;
  // inside_a_turn: the variable was set when the program started.
  TurnsMarkedForTools(Turns& turns, bool inside_a_turn, Mark mark, EventLog& log)
      : turns_(turns), inside_a_turn_(inside_a_turn), mark_(std::move(mark)), log_(log) {}
  void Take(const std::function<void()>& on_waiting) override;
  void GiveBack() override;

 private:
  Turns& turns_;
  const bool inside_a_turn_;
  Mark mark_;
  EventLog& log_;
  bool told_ = false;
  bool held_ = false;
};

// The system's locks at place (platform::LockSet::Open); nullptr, with a
// line in log, where there is no place or the locks cannot be opened there.
std::unique_ptr<TurnLocks> SystemTurnLocks(const std::optional<std::string>& place, EventLog& log);

// Whether a folder is this user's own, private one (platform::IsPrivateFolder).
using FolderCheck = std::function<bool(const std::string& folder)>;

// Where the turns are kept. POSIX: $XDG_RUNTIME_DIR/vidbinder/turns where
// that is a full path and is_private says it is the user's own folder, of
// mode 0700, as the XDG base directory rules ask (in a shared one another
// user could plant a file, a link or a pipe in the turns' place and so
// switch them off); else the file "turns" in the log's folder
// (PosixEventLogFolder); nullopt where neither is. Windows: names in
// the session's namespace, "Local\Vidbinder-turns-" and a hash of
// the user's %LOCALAPPDATA% (ASCII letters in lower case), so that two
// users in one session (runas) keep apart; without it, no hash.
std::optional<std::string> PosixTurnsPlace(const EnvironmentLookup& environment,
                                           const FolderCheck& is_private);
std::string WindowsTurnsPlace(const EnvironmentLookup& environment);
