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

#include "platform/lock_set.h"
#include "system/event_log.h"
#include "text/turn_marker.h"

class Turns {
 public:
  // Why a start may not index a video at all. An indexer may run the
  // program itself; but one that hands the video it is given back to the
  // program, or a chain of such starts, would make starts without end.
  enum class Refusal {
    kNone,
    kVideoOfAnEnclosingStart,  // a start whose indexer made this one indexes the same video
    kNestedTooDeep,            // made by the indexer of a start that an indexer made
  };

  virtual ~Turns() = default;
  // Returns once this start has the turn to index the video whose file
  // identity is video (kNone); on_waiting runs once before the wait when
  // another start has it or is ahead in the queue. A refusal comes at
  // once, nothing taken. Never fails otherwise: where turns cannot be had,
  // the start goes on without one.
  virtual Refusal Take(const std::string& video, const std::function<void()>& on_waiting) = 0;
  // Gives the turn taken back; nothing where none is held.
  virtual void GiveBack() = 0;
};

// Turns by tickets: a start draws the kept number under the guard and
// holds the lock of that number until it gives the turn back; its turn
// has come when no lock below its own is held. Beside its ticket it holds
// a seal, a lock of a random number far above the tickets that no other
// turn has: a ticket's number comes again, a seal names this one turn. The
// locks are opened at the first Take (or look at a seal), so that a start
// that runs no indexer never touches them; without locks (nullptr), every
// Take returns at once. The locks are the running system's
// (SystemTurnLocks) or a test's.
class TicketTurns {
 public:
  using OpenLocks = std::function<std::unique_ptr<platform::LockSet>()>;
  TicketTurns(OpenLocks open_locks, EventLog& log)
      : open_locks_(std::move(open_locks)), log_(log) {}
  ~TicketTurns() { GiveBack(); }
  TicketTurns(const TicketTurns&) = delete;
  TicketTurns& operator=(const TicketTurns&) = delete;
  // Returns once this start has the turn; on_waiting runs once before the
  // wait when another start has it or is ahead in the queue.
  void Take(const std::function<void()>& on_waiting);
  void GiveBack();
  // The seal of the turn held; nullopt where none is (or turns cannot be
  // kept).
  std::optional<std::uint64_t> Seal() const { return seal_; }
  // Whether another start holds the turn of that seal now.
  bool HeldElsewhere(std::uint64_t seal);

 private:
  platform::LockSet* Locks();
  OpenLocks open_locks_;
  std::unique_ptr<platform::LockSet> locks_;
  EventLog& log_;
  std::optional<std::uint64_t> ticket_;
  std::optional<std::uint64_t> seal_;
};

// While a start holds its turn, the variable kTurnHeldVariable is set in
// its environment, and so in its indexer's, to a mark (text/turn_marker.h)
// that names the turn by its seal and carries the videos of this start and
// of those it runs inside. A start that finds a mark was made by an
// indexer: where the turn it names is still held, the start that holds it
// waits for this one, which so runs inside that turn (it would wait for
// the start that waits for it); where not (the indexer handed the video on
// and did not wait, or the variable was set by hand), it takes a turn of
// its own, as any start does. Either way it refuses a video the mark
// carries, and any video once more than kMostEnclosingStarts starts
// enclose it.
inline constexpr char kTurnHeldVariable[] = "VIDBINDER_TURN_HELD";
// One start inside another's turn is a script that hands a video on; a
// start inside two is a chain that would go on without end.
inline constexpr std::size_t kMostEnclosingStarts = 1;

class TurnsMarkedForTools : public Turns {
 public:
  // Sets (value) or removes (nullopt) kTurnHeldVariable.
  using Mark = std::function<void(const std::optional<std::string>& value)>;
  // The turns of tickets over the locks open_locks opens; found: the
  // variable's value when the program started, where it was set.
  TurnsMarkedForTools(TicketTurns::OpenLocks open_locks, const std::optional<std::string>& found,
                      Mark mark, EventLog& log);
  Refusal Take(const std::string& video, const std::function<void()>& on_waiting) override;
  void GiveBack() override;

 private:
  enum class Way { kInsideTheEnclosingTurn, kOwnTurn };
  void Tell(Way way);
  TicketTurns turns_;
  const bool found_ = false;
  std::optional<TurnMarker> enclosing_;  // the mark found, where it is one
  Mark mark_;
  EventLog& log_;
  bool told_inside_ = false, told_own_ = false;
  bool held_ = false;    // a turn of its own
  bool marked_ = false;  // the variable set, the turn its own or the enclosing start's
};

// The system's locks at place (platform::LockSet::Open); nullptr, with the
// line in log that says why, where there is no place or the locks cannot be
// opened there: the start then goes on without turns.
std::unique_ptr<platform::LockSet> SystemTurnLocks(const std::optional<std::string>& place,
                                                   EventLog& log);

// The turns as the running system keeps them at place (PosixTurnsPlace,
// WindowsTurnsPlace), marked for the tools in this process's environment;
// without turns where they cannot be kept there.
std::unique_ptr<Turns> SystemTurns(const std::optional<std::string>& place, EventLog& log);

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
