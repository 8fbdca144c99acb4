// One table of cases for every user interface the program may be handed:
// the running system's (POSIX at a terminal, Windows' message boxes under
// Wine) and the fake that the unit tests use.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/fakes.h"
#include "tests/support/user_world.h"

namespace {

using Box = UserSaw::Box;

class FakeUserWorld : public UserWorld {
 public:
  UserSaw Run(UserAction action, const std::string& caption, const std::string& text,
              bool answer_yes) override {
    ScriptedUserInterface ui;
    ui.answer_yes = answer_yes;
    UserSaw saw;
    if (action == UserAction::kNotice) ui.ShowNotice(caption, text);
    if (action == UserAction::kQuestion) saw.answer = ui.AskYesNo(caption, text);
    if (action == UserAction::kFailure) ui.SignalFailure(WordsOfReason(text));
    if (action == UserAction::kProgress) {
      ui.ShowProgress(text, 42);
      ui.KeepUp();
      ui.ShowWaiting(text, 2);
      ui.Finish(1);
    }
    auto lines = [](std::string shown) {
      std::replace(shown.begin(), shown.end(), '\r', '\n');
      return shown;
    };
    for (const auto& box : ui.notices) saw.boxes.push_back({box.caption, lines(box.text), false});
    for (const auto& box : ui.questions) saw.boxes.push_back({box.caption, lines(box.text), true});
    saw.beeps = ui.beeps;
    saw.reasons = ui.failures;
    return saw;
  }
};

struct World {
  const char* name;
  std::function<std::unique_ptr<UserWorld>()> make;
};

void PrintTo(const World& world, std::ostream* out) { *out << world.name; }

class UserInterfaceContract : public ::testing::TestWithParam<World> {
 protected:
  std::unique_ptr<UserWorld> world_ = GetParam().make();
};

constexpr char kQuestionCaption[] = "Vidbinder: AVS Datei";
constexpr char kQuestionText[] = "AVS Datei erkannt.\rSoll nur makeAVIS gestartet werden?";
constexpr char kQuestionLines[] = "AVS Datei erkannt.\nSoll nur makeAVIS gestartet werden?";

TEST_P(UserInterfaceContract, ANoticeShowsItsCaptionAndTextAndNoBeep) {
  const UserSaw saw = world_->Run(UserAction::kNotice, "Vidbinder Information",
                                  "Videodatei als Parameter erforderlich.", false);
  EXPECT_EQ(saw.boxes, std::vector<Box>({{"Vidbinder Information",
                                          "Videodatei als Parameter erforderlich.", false}}));
  EXPECT_TRUE(saw.beeps <= 0) << saw.beeps;
  EXPECT_EQ(saw.reasons, std::vector<std::string>{});
}

TEST_P(UserInterfaceContract, AQuestionIsYesOnlyForYes) {
  for (const bool yes : {true, false}) {
    const UserSaw saw = world_->Run(UserAction::kQuestion, kQuestionCaption, kQuestionText, yes);
    EXPECT_EQ(saw.boxes, std::vector<Box>({{kQuestionCaption, kQuestionLines, true}})) << yes;
    EXPECT_EQ(saw.answer, yes);
    EXPECT_TRUE(saw.beeps <= 0) << saw.beeps;
  }
}

// A failure is one beep and nothing to read in a window; its reason is left
// where a person who looks finds it.
TEST_P(UserInterfaceContract, AFailureIsOneBeepWithItsReasonAndNoBox) {
  const std::string reason =
      "Vidbinder: C:\\v\\a b.mkv: kann das Skript C:\\v\\a b.mkv.avs nicht schreiben: denied";
  const UserSaw saw = world_->Run(UserAction::kFailure, "", reason, false);
  EXPECT_EQ(saw.boxes, std::vector<Box>{});
  if (saw.beeps >= 0) {
    EXPECT_EQ(saw.beeps, 1);
  }
  if (saw.reasons_readable) {
    EXPECT_EQ(saw.reasons, std::vector<std::string>{reason});
  }
}

// Progress is shown only on a desktop without a terminal: elsewhere the
// indexer's own output, or its window, shows it. Nothing to close, nothing
// heard, and the calls return.
TEST_P(UserInterfaceContract, ProgressAndWaitingShowNoBoxAndGiveNoBeep) {
  const UserSaw saw = world_->Run(UserAction::kProgress, "", "C:\\v\\a b.mkv", false);
  EXPECT_EQ(saw.boxes, std::vector<Box>{});
  EXPECT_TRUE(saw.beeps <= 0) << saw.beeps;
  EXPECT_EQ(saw.reasons, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    EveryUserInterface, UserInterfaceContract,
    ::testing::Values(World{"Real", [] { return MakeRealUserWorld(); }},
                      World{"Fake", [] { return std::make_unique<FakeUserWorld>(); }}),
    [](const ::testing::TestParamInfo<World>& world) { return std::string(world.param.name); });

}  // namespace
