#include "system/turns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/lock_set.h"
#include "tests/fakes.h"

namespace {

// The locks as every start of a user shares them: each start (a thread
// here) sees them through its own Locks; a start that is killed loses what
// it held.
class World {
 public:
  class Locks : public platform::LockSet {
   public:
    Locks(World& world, int start) : world_(world), start_(start) {}
    platform::Result<void> LockGuard() override {
      std::unique_lock<std::mutex> lock(world_.mutex_);
      world_.changed_.wait(lock, [&] { return world_.guard_ < 0; });
      world_.guard_ = start_;
      return {};
    }
    void UnlockGuard() override {
      world_.Change([&] { world_.guard_ = -1; });
    }
    std::uint64_t Number() override {
      const std::lock_guard<std::mutex> lock(world_.mutex_);
      return world_.number_;
    }
    platform::Result<void> SetNumber(std::uint64_t number) override {
      world_.Change([&] { world_.number_ = number; });
      return {};
    }
    bool Hold(std::uint64_t number) override {
      const std::lock_guard<std::mutex> lock(world_.mutex_);
      return world_.held_.emplace(number, start_).second;
    }
    void Release(std::uint64_t number) override {
      world_.Change([&] {
        const auto found = world_.held_.find(number);
        if (found != world_.held_.end() && found->second == start_) world_.held_.erase(found);
      });
    }
    std::optional<std::uint64_t> HeldBelow(std::uint64_t number) override {
      const std::lock_guard<std::mutex> lock(world_.mutex_);
      // The one just below first, as a system might give it.
      for (auto it = world_.held_.lower_bound(number); it != world_.held_.begin();) {
        --it;
        if (it->second != start_) return it->first;
      }
      return std::nullopt;
    }
    bool IsHeld(std::uint64_t number) override {
      const std::lock_guard<std::mutex> lock(world_.mutex_);
      const auto found = world_.held_.find(number);
      return found != world_.held_.end() && found->second != start_;
    }
    void WaitUntilFree(std::uint64_t number) override {
      std::unique_lock<std::mutex> lock(world_.mutex_);
      world_.changed_.wait(lock, [&] {
        const auto found = world_.held_.find(number);
        return found == world_.held_.end() || found->second == start_;
      });
    }

   private:
    World& world_;
    int start_;
  };

  // A start that draws its ticket and holds it without ever looking whose
  // turn it is: a waiter, until it is killed.
  void DrawTicket(int start) {
    Locks locks(*this, start);
    (void)locks.LockGuard();  // the world's guard never fails
    const std::uint64_t number = locks.Number();
    locks.Hold(number);
    (void)locks.SetNumber(number + 1);
    locks.UnlockGuard();
  }
  void Kill(int start) {
    Change([&] {
      for (auto it = held_.begin(); it != held_.end();)
        it = it->second == start ? held_.erase(it) : std::next(it);
      if (guard_ == start) guard_ = -1;
    });
  }
  // Returns once the kept number is at least number: that many tickets
  // have been drawn.
  void AwaitTickets(std::uint64_t number) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return number_ >= number; });
  }
  std::uint64_t KeptNumber() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return number_;
  }
  void SetKeptNumber(std::uint64_t number) {
    Change([&] { number_ = number; });
  }
  std::map<std::uint64_t, int> Held() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  // The locks held, tickets and seals apart: the seals are in the upper
  // half of the numbers.
  std::map<std::uint64_t, int> Tickets() { return HeldWhere(false); }
  std::map<std::uint64_t, int> Seals() { return HeldWhere(true); }

 private:
  template <class Do>
  void Change(const Do& change) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      change();
    }
    changed_.notify_all();
  }

  std::map<std::uint64_t, int> HeldWhere(bool seals) {
    std::map<std::uint64_t, int> held = Held();
    for (auto it = held.begin(); it != held.end();)
      it = (it->first >= platform::LockSet::kNumberLimit / 2) != seals ? held.erase(it)
                                                                       : std::next(it);
    return held;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int guard_ = -1;
  std::uint64_t number_ = 0;
  std::map<std::uint64_t, int> held_;  // lock number -> the start holding it
};

// Opens the locks of the world as start id sees them.
TicketTurns::OpenLocks LocksOf(World& world, int id) {
  return [&world, id] { return std::make_unique<World::Locks>(world, id); };
}

struct Start {
  Start(World& world, int id) : turns(LocksOf(world, id), log) {}
  RecordingEventLog log;
  TicketTurns turns;
};

TEST(TicketTurns, AFreeTurnIsTakenAtOnceAndTheTicketsBeginAnewOnceNoneIsHeld) {
  World world;
  Start start(world, 1);
  for (int round = 0; round < 3; ++round) {
    int waits = 0;
    start.turns.Take([&] { ++waits; });
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(world.Tickets(), (std::map<std::uint64_t, int>{{0, 1}})) << "round " << round;
    EXPECT_EQ(world.Seals().size(), 1u) << "round " << round;
    start.turns.GiveBack();
    EXPECT_TRUE(world.Held().empty());
  }
  EXPECT_EQ(world.KeptNumber(), 1u);
  EXPECT_TRUE(start.log.lines.empty());
}

TEST(TicketTurns, TheLocksAreOpenedOnlyForTheFirstTurnTaken) {
  World world;
  RecordingEventLog log;
  int opened = 0;
  {
    TicketTurns unused(
        [&] {
          ++opened;
          return std::make_unique<World::Locks>(world, 1);
        },
        log);
  }
  EXPECT_EQ(opened, 0) << "a start that runs no indexer";
  TicketTurns turns(
      [&]() -> std::unique_ptr<platform::LockSet> {
        ++opened;
        return std::make_unique<World::Locks>(world, 1);
      },
      log);
  for (int round = 0; round < 2; ++round) {
    turns.Take(nullptr);
    turns.GiveBack();
  }
  EXPECT_EQ(opened, 1);
}

TEST(TicketTurns, AKeptNumberOutOfRangeStartsTheTicketsAnew) {
  World world;
  world.SetKeptNumber(~std::uint64_t{0});
  Start start(world, 1);
  start.turns.Take(nullptr);
  EXPECT_EQ(world.Tickets(), (std::map<std::uint64_t, int>{{0, 1}}));
}

TEST(TicketTurns, TheTurnIsGivenBackWhenTheStartEnds) {
  World world;
  {
    Start start(world, 1);
    start.turns.Take(nullptr);
    EXPECT_EQ(world.Tickets().size(), 1u);
    EXPECT_EQ(world.Seals().size(), 1u);
  }
  EXPECT_TRUE(world.Held().empty());
}

// Starts that ask one after the other get their turns in that order, one
// at a time; a waiter killed in the queue is passed over, and the holder
// killed lets the next one go.
TEST(TicketTurns, WaitingStartsTakeTheirTurnsInTheOrderTheyAskedOneAtATime) {
  struct Case {
    const char* why;
    std::vector<int> killed_waiters;  // of the phantom waiters 100, 101, ...
    bool holder_killed;
  } cases[] = {
      {"all come and go", {}, false},
      {"a waiter is killed in the queue", {100}, false},
      {"two waiters are killed", {100, 101}, false},
      {"the holder is killed", {}, true},
  };
  for (const Case& c : cases) {
    World world;
    auto holder = std::make_unique<Start>(world, 0);
    holder->turns.Take(nullptr);
    constexpr int kStarts = 5;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> in_turn{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> told{0};
    std::vector<std::thread> threads;
    std::uint64_t tickets = 1;
    for (int id = 1; id <= kStarts; ++id) {
      // Phantom waiters draw their tickets between the first starts.
      if (id == 2)
        for (std::size_t k = 0; k < c.killed_waiters.size(); ++k)
          world.DrawTicket(100 + static_cast<int>(k)), ++tickets;
      threads.emplace_back([&, id] {
        Start start(world, id);
        start.turns.Take([&] { ++told; });
        if (++in_turn != 1) ++overlaps;
        {
          const std::lock_guard<std::mutex> lock(mutex);
          order.push_back(id);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --in_turn;
        start.turns.GiveBack();
      });
      world.AwaitTickets(++tickets);
    }
    for (std::size_t k = 0; k < c.killed_waiters.size(); ++k) world.Kill(100 + static_cast<int>(k));
    if (c.holder_killed) {
      world.Kill(0);
    } else {
      holder->turns.GiveBack();
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5})) << c.why;
    EXPECT_EQ(overlaps, 0) << c.why;
    EXPECT_EQ(told, kStarts) << c.why << ": each start that waited says so once";
    holder.reset();
    EXPECT_TRUE(world.Held().empty()) << c.why;
  }
}

// A start that comes later never holds up one already waiting.
TEST(TicketTurns, AStartWaitsOnlyForThoseAheadOfIt) {
  World world;
  Start first(world, 1), second(world, 2), later(world, 3);
  first.turns.Take(nullptr);
  std::thread waiting([&] { second.turns.Take(nullptr); });
  world.AwaitTickets(2);
  world.DrawTicket(3);  // a later start, in the queue behind
  first.turns.GiveBack();
  waiting.join();
  EXPECT_EQ(world.Tickets(), (std::map<std::uint64_t, int>{{1, 2}, {2, 3}}));
}

// Locks that cannot be had: the start goes on at once, without a turn,
// and says why in its log.
class RefusingLocks : public platform::LockSet {
 public:
  enum class Refused { kTheGuard, kTheNumber };
  explicit RefusingLocks(Refused refused) : refused_(refused) {}
  platform::Result<void> LockGuard() override {
    if (refused_ == Refused::kTheGuard) return platform::Failure{"lock", "", {0, "refused"}};
    return {};
  }
  void UnlockGuard() override {}
  std::uint64_t Number() override { return 0; }
  platform::Result<void> SetNumber(std::uint64_t) override {
    if (refused_ == Refused::kTheNumber) return platform::Failure{"keep", "", {0, "refused"}};
    return {};
  }
  bool Hold(std::uint64_t) override { return true; }
  void Release(std::uint64_t) override {}
  std::optional<std::uint64_t> HeldBelow(std::uint64_t) override { return 0; }
  bool IsHeld(std::uint64_t) override { return true; }
  void WaitUntilFree(std::uint64_t) override { ADD_FAILURE() << "waited without a ticket"; }

 private:
  Refused refused_;
};

TEST(TicketTurns, WithoutLocksTheStartGoesOnAtOnce) {
  struct Case {
    const char* why;
    std::optional<RefusingLocks::Refused> refused;  // nullopt: no locks at all
    std::vector<std::string> lines;
  } const cases[] = {
      {"no locks", std::nullopt, {}},
      {"the guard is refused",
       RefusingLocks::Refused::kTheGuard,
       {"wartet nicht, bis es an der Reihe ist: die Reihenfolge lässt sich nicht führen"}},
      {"the number cannot be kept",
       RefusingLocks::Refused::kTheNumber,
       {"wartet nicht, bis es an der Reihe ist: keine Wartenummer frei"}},
  };
  for (const Case& c : cases) {
    RecordingEventLog log;
    TicketTurns turns(
        [&c]() -> std::unique_ptr<platform::LockSet> {
          if (!c.refused) return nullptr;
          return std::make_unique<RefusingLocks>(*c.refused);
        },
        log);
    turns.Take([&] { ADD_FAILURE() << c.why << ": told of a wait"; });
    turns.GiveBack();
    EXPECT_EQ(log.lines, c.lines) << c.why;
  }
}

// The runtime folder only where it is the user's own and private: in any
// other, another user could plant something in the turns' place.
TEST(TurnsPlace, TheUsersOwnRuntimeFolderElseTheLogsFolder) {
  const std::set<std::string> private_folders = {"/run/user/1000", "/"};
  struct Case {
    std::map<std::string, std::string> environment;
    std::optional<std::string> place;
  } cases[] = {
      {{{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"HOME", "/home/u"}},
       "/run/user/1000/vidbinder/turns"},
      {{{"XDG_RUNTIME_DIR", "/run/user/1000//"}}, "/run/user/1000/vidbinder/turns"},
      {{{"XDG_RUNTIME_DIR", "/"}}, "/vidbinder/turns"},
      {{{"XDG_RUNTIME_DIR", "run"}, {"HOME", "/home/u"}}, "/home/u/.local/state/vidbinder/turns"},
      {{{"XDG_RUNTIME_DIR", ""}, {"XDG_STATE_HOME", "/s"}}, "/s/vidbinder/turns"},
      // Shared, another user's, of another mode, missing: not private.
      {{{"XDG_RUNTIME_DIR", "/tmp"}, {"XDG_STATE_HOME", "/s"}}, "/s/vidbinder/turns"},
      {{{"XDG_RUNTIME_DIR", "/run/user/1001/"}, {"HOME", "/home/u"}},
       "/home/u/.local/state/vidbinder/turns"},
      {{{"XDG_RUNTIME_DIR", "/tmp"}}, std::nullopt},
      {{{"HOME", "home"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto environment = [&](const std::string& name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    const auto is_private = [&](const std::string& folder) {
      return private_folders.count(folder) == 1;
    };
    EXPECT_EQ(PosixTurnsPlace(environment, is_private), c.place) << c.place.value_or("none");
  }
}

// One folder, one place, however %LOCALAPPDATA% spells it: the starts that
// write one log take their turns in one place.
TEST(TurnsPlace, OnWindowsThePlaceOfEachUsersLocalAppDataHoweverItIsSpelled) {
  const auto place_with = [](std::optional<std::string> local) {
    return WindowsTurnsPlace(
        [local](const std::string& name) { return name == "LOCALAPPDATA" ? local : std::nullopt; });
  };
  const std::string own = place_with("C:\\Users\\ann\\AppData\\Local");
  EXPECT_EQ(own.rfind("Local\\Vidbinder-turns-", 0), 0u) << own;
  EXPECT_EQ(own.size(), std::string("Local\\Vidbinder-turns-").size() + 16);
  for (const char* same : {
           "c:\\users\\ANN\\appdata\\local",
           "C:\\Users\\ann\\AppData\\Local\\",
           "C:\\Users\\ann\\AppData\\Local\\\\",
           "C:/Users/ann/AppData/Local",
           "C:/Users/ann/AppData/Local/",
           "C:\\Users/ann\\AppData/Local\\",
           "C:\\\\Users\\ann\\\\AppData\\Local",
       })
    EXPECT_EQ(place_with(same), own) << same;
  for (const char* other : {
           "C:\\Users\\bob\\AppData\\Local",
           "D:\\Users\\ann\\AppData\\Local",
           "C:\\Users\\ann\\AppData\\Local\\x",
           "C:\\Users\\ann\\AppData\\LocalLow",
       })
    EXPECT_NE(place_with(other), own) << other;
  // A network folder's two leading separators are not one.
  EXPECT_NE(place_with("\\\\server\\share\\ann"), place_with("\\server\\share\\ann"));
  EXPECT_EQ(place_with("//server/share/ann/"), place_with("\\\\server\\share\\ann"));
  // No log folder, no name of the user's own.
  for (const std::optional<std::string>& none :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("AppData\\Local")})
    EXPECT_EQ(place_with(none), "Local\\Vidbinder-turns") << none.value_or("unset");
}

// A start's turns as marked for the tools it starts, over the locks of
// the world; the variable as the tools would find it.
struct MarkedStart {
  MarkedStart(World& world, int id, const std::optional<std::string>& found)
      : marked(
            LocksOf(world, id), found,
            [this](const std::optional<std::string>& value) {
              const std::lock_guard<std::mutex> lock(mutex);
              variable = value;
            },
            log) {}
  std::optional<std::string> Variable() {
    const std::lock_guard<std::mutex> lock(mutex);
    return variable;
  }
  RecordingEventLog log;
  std::mutex mutex;
  std::optional<std::string> variable;
  TurnsMarkedForTools marked;
};

std::string MarkOf(std::optional<std::uint64_t> seal, const std::vector<std::string>& videos) {
  TurnMarker marker{seal, {}};
  for (const std::string& video : videos) marker.videos.push_back(MarkedVideo(video));
  return TurnMarkerText(marker);
}

// Each turn is marked while it is held, with its own seal and its video;
// nothing is left marked once it is given back.
TEST(TurnsMarkedForTools, ATurnOfItsOwnIsMarkedWhileItIsHeld) {
  World world;
  MarkedStart start(world, 1, std::nullopt);
  for (const std::string video : {"1:10", "1:11"}) {
    EXPECT_EQ(start.marked.Take(video, nullptr), Turns::Refusal::kNone);
    const std::map<std::uint64_t, int> seals = world.Seals();
    ASSERT_EQ(seals.size(), 1u);
    EXPECT_EQ(start.Variable(), MarkOf(seals.begin()->first, {video}));
    start.marked.GiveBack();
    EXPECT_EQ(start.Variable(), std::nullopt);
    EXPECT_TRUE(world.Held().empty());
  }
  EXPECT_TRUE(start.log.lines.empty());
}

// A start made by an indexer: inside the turn its mark names where that is
// still held, else in a turn of its own, after those ahead of it; never on
// a video the starts around it index, nor two starts deep.
TEST(TurnsMarkedForTools, AStartMadeByAnIndexerRunsInsideTheTurnOnlyWhileItIsHeld) {
  const std::string inside = "ist an der Reihe des Starts, dessen Indexer ihn gestartet hat";
  const std::string own =
      "nimmt sich eine eigene Nummer: kein Start hält die Nummer, die VIDBINDER_TURN_HELD nennt";
  enum class Found { kOuterMark, kByHand, kDeeperMark };
  struct Case {
    const char* why;
    Found found;
    bool outer_holds;    // the outer start still holds the turn its mark names
    bool another_holds;  // a third start has the turn: one of its own means waiting
    std::string video;
    Turns::Refusal refusal;
    std::vector<std::string> log;
  } const cases[] = {
      {"the indexer waits for the start it made",
       Found::kOuterMark,
       true,
       false,
       "inner",
       Turns::Refusal::kNone,
       {inside}},
      {"the video handed on, the turn given back",
       Found::kOuterMark,
       false,
       false,
       "inner",
       Turns::Refusal::kNone,
       {own}},
      {"handed on while another start has the turn",
       Found::kOuterMark,
       false,
       true,
       "inner",
       Turns::Refusal::kNone,
       {own}},
      {"the variable set by hand",
       Found::kByHand,
       false,
       true,
       "inner",
       Turns::Refusal::kNone,
       {own}},
      {"the video handed back",
       Found::kOuterMark,
       true,
       false,
       "outer",
       Turns::Refusal::kVideoOfAnEnclosingStart,
       {}},
      {"the video handed back, the turn given back",
       Found::kOuterMark,
       false,
       false,
       "outer",
       Turns::Refusal::kVideoOfAnEnclosingStart,
       {}},
      {"two starts deep",
       Found::kDeeperMark,
       true,
       false,
       "third",
       Turns::Refusal::kNestedTooDeep,
       {}},
  };
  for (const Case& c : cases) {
    World world;
    MarkedStart outer(world, 1, std::nullopt);
    ASSERT_EQ(outer.marked.Take("outer", nullptr), Turns::Refusal::kNone);
    const std::optional<std::string> outer_mark = outer.Variable();
    ASSERT_TRUE(outer_mark);
    const std::uint64_t outer_seal = world.Seals().begin()->first;
    std::optional<std::string> found = outer_mark;
    if (c.found == Found::kByHand) found = "1";
    if (c.found == Found::kDeeperMark) found = MarkOf(outer_seal, {"outer", "inner"});
    if (!c.outer_holds) outer.marked.GiveBack();
    MarkedStart third(world, 3, std::nullopt);
    if (c.another_holds) third.marked.Take("other", nullptr);
    const std::map<std::uint64_t, int> held_before = world.Held();

    MarkedStart start(world, 2, found);
    const std::uint64_t tickets_before = world.KeptNumber();
    std::atomic<int> waits{0};
    std::atomic<bool> taken{false};
    Turns::Refusal refusal = Turns::Refusal::kNone;
    std::thread taking([&] {
      refusal = start.marked.Take(c.video, [&] { ++waits; });
      taken = true;
    });
    if (c.another_holds) {
      world.AwaitTickets(tickets_before + 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_FALSE(taken) << c.why << ": it did not wait for the start that has the turn";
      third.marked.GiveBack();
    }
    taking.join();
    EXPECT_EQ(refusal, c.refusal) << c.why;
    EXPECT_EQ(waits, c.another_holds ? 1 : 0) << c.why;
    EXPECT_EQ(start.log.lines, c.log) << c.why;
    const bool runs_inside = c.log == std::vector<std::string>{inside};
    if (refusal != Turns::Refusal::kNone) {
      EXPECT_EQ(start.Variable(), std::nullopt) << c.why;
      EXPECT_EQ(world.Held(), held_before) << c.why << ": took a lock";
    } else if (runs_inside) {
      EXPECT_EQ(world.Held(), held_before) << c.why << ": took a lock";
      EXPECT_EQ(start.Variable(), MarkOf(outer_seal, {"outer", "inner"})) << c.why;
    } else {
      std::map<std::uint64_t, int> seals = world.Seals();
      for (auto it = seals.begin(); it != seals.end();)
        it = it->second == 2 ? std::next(it) : seals.erase(it);
      ASSERT_EQ(seals.size(), 1u) << c.why << ": no turn of its own";
      EXPECT_EQ(world.Tickets().size(), c.outer_holds ? 2u : 1u) << c.why;
      EXPECT_EQ(start.Variable(),
                MarkOf(seals.begin()->first, c.found == Found::kByHand
                                                 ? std::vector<std::string>{"inner"}
                                                 : std::vector<std::string>{"outer", "inner"}))
          << c.why;
    }
    start.marked.GiveBack();
    EXPECT_EQ(start.Variable(), std::nullopt) << c.why;
    if (c.outer_holds) {
      EXPECT_EQ(world.Seals().count(outer_seal), 1u) << c.why << ": the outer turn was given back";
    }
  }
}

// A start made inside a turn that then ends takes a turn of its own for
// its next video; each way is logged once.
TEST(TurnsMarkedForTools, EachVideoLooksAgainWhetherTheTurnItWasMadeInIsHeld) {
  World world;
  MarkedStart outer(world, 1, std::nullopt);
  outer.marked.Take("outer", nullptr);
  MarkedStart start(world, 2, outer.Variable());
  for (const std::string video : {"a", "b"}) {
    start.marked.Take(video, nullptr);
    start.marked.GiveBack();
  }
  outer.marked.GiveBack();
  for (const std::string video : {"c", "d"}) {
    start.marked.Take(video, nullptr);
    EXPECT_EQ(world.Tickets().size(), 1u) << video;
    start.marked.GiveBack();
  }
  EXPECT_EQ(
      start.log.lines,
      (std::vector<std::string>{
          "ist an der Reihe des Starts, dessen Indexer ihn gestartet hat",
          "nimmt sich eine eigene Nummer: kein Start hält die Nummer, die VIDBINDER_TURN_HELD "
          "nennt"}));
}

}  // namespace
