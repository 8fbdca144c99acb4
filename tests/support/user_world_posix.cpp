// A user at a terminal on POSIX: the interface runs in a child on a new
// pseudo-terminal, whose other end shows the boxes, takes the answers and
// rings the bells; its standard error holds the reasons.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "platform/text_rules.h"
#include "system/user_interface.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch.h"
#include "tests/support/user_world.h"

namespace {

constexpr char kPrompt[] = "[j/n] ";

class PosixUserWorld : public UserWorld {
 public:
  UserSaw Run(UserAction action, const std::string& caption, const std::string& text,
              bool answer_yes) override {
    const std::string errors = scratch_.path() + "stderr";
    termios mode{};
    cfmakeraw(&mode);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, &mode, nullptr);
    if (child < 0) return {};
    if (child == 0) {
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(120);
      RealUserInterface ui(kPosixPaths);
      bool answer = false;
      if (action == UserAction::kNotice) ui.ShowNotice(caption, text);
      if (action == UserAction::kQuestion) answer = ui.AskYesNo(caption, text);
      if (action == UserAction::kFailure) ui.SignalFailure(WordsOfReason(text));
      if (action == UserAction::kProgress) {
        ui.ShowProgress(text, 42);
        ui.KeepUp();
        ui.ShowWaiting(text, 2);
        ui.Finish(1);
      }
      _exit(answer ? 1 : 0);
    }
    std::string shown;
    bool answered = false;
    while (true) {
      pollfd ready{terminal, POLLIN, 0};
      if (poll(&ready, 1, 5000) <= 0) break;
      char buffer[4096];
      const ssize_t got = read(terminal, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // the child has closed the terminal
      shown.append(buffer, static_cast<std::size_t>(got));
      if (!answered && shown.find(kPrompt) != std::string::npos) {
        answered = write(terminal, answer_yes ? "j\n" : "n\n", 2) == 2;
      }
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);

    UserSaw saw;
    saw.answer = WIFEXITED(status) && WEXITSTATUS(status) == 1;
    saw.beeps = static_cast<int>(std::count(shown.begin(), shown.end(), '\a'));
    shown.erase(std::remove(shown.begin(), shown.end(), '\a'), shown.end());
    if (!shown.empty()) {
      const bool question = shown.size() >= 6 && shown.compare(shown.size() - 6, 6, kPrompt) == 0;
      if (question) shown.resize(shown.size() - 6);
      if (!shown.empty() && shown.back() == '\n') shown.pop_back();
      const std::size_t cut = shown.find('\n');
      saw.boxes.push_back({shown.substr(0, cut), shown.substr(cut + 1), question});
    }
    std::istringstream lines(test_files::Slurp(errors));
    for (std::string line; std::getline(lines, line);) saw.reasons.push_back(line);
    return saw;
  }

 private:
  test_files::Scratch scratch_{"vidbinder-user"};
};

}  // namespace

std::unique_ptr<UserWorld> MakeRealUserWorld() { return std::make_unique<PosixUserWorld>(); }
