// Notice, question and beep on POSIX systems. Only generic POSIX code lives
// here. The terminal comes first; without one, in a desktop session, the
// desktop's dialog tools and bell sound; without those, standard error, a No
// and silence.
#include "platform/user_interface.h"

#include "platform/posix_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

// The desktop's bell sound, where the freedesktop sound theme is installed.
constexpr char kBellSoundFile[] = "/usr/share/sounds/freedesktop/stereo/bell.oga";
// A sound player is left to play on after this; the program does not wait.
constexpr std::chrono::milliseconds kBeepPatience{2000};

int OpenTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put > 0)
      done += static_cast<std::size_t>(put);
    else if (!(put < 0 && errno == EINTR))
      return;
  }
}

// The message's lines are separated by CR; terminals and dialog tools want LF.
std::string WithLineFeeds(const std::string& text) {
  std::string lines = text;
  std::replace(lines.begin(), lines.end(), '\r', '\n');
  return lines;
}

bool InDesktopSession() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// Runs the tool of that name from PATH and waits for it: its exit code, or
// -1 when there is no such tool or it could not run.
std::int32_t RunFromPath(const std::string& name, std::vector<std::string> words) {
  const std::string path = FindOnPath(name);
  if (path.empty()) return -1;
  words.insert(words.begin(), name);
  return SpawnAndWait(path, std::move(words));
}

enum class DialogResult { kYes, kNo, kNotShown };

// A dialog tool answers 0 for Yes (or OK) and 1 for No (or closed); any
// other end, a crash included, means it could not show the dialog (a stale
// DISPLAY, for instance), so the next way of asking is tried.
DialogResult ResultOf(std::int32_t exit_code) {
  if (exit_code == 0) return DialogResult::kYes;
  if (exit_code == 1) return DialogResult::kNo;
  return DialogResult::kNotShown;
}

// A notice or a question in a desktop session: zenity, else kdialog.
DialogResult AskOnDesktop(bool question, const std::string& caption, const std::string& text) {
  if (!InDesktopSession()) return DialogResult::kNotShown;
  const std::string lines = WithLineFeeds(text);
  const DialogResult zenity =
      ResultOf(RunFromPath("zenity", {question ? "--question" : "--info", "--no-wrap",
                                      "--title=" + caption, "--text=" + lines}));
  if (zenity != DialogResult::kNotShown) return zenity;
  return ResultOf(
      RunFromPath("kdialog", {"--title", caption, question ? "--yesno" : "--msgbox", lines}));
}

// The desktop's bell: the sound theme's bell, else a notification. A way
// that is not there or fails gives way to the next; one that is still
// running after a while is taken to be sounding.
void BeepOnDesktop() {
  struct Way {
    const char* name;
    std::vector<std::string> words;
  };
  std::vector<Way> ways = {{"canberra-gtk-play", {"--id=bell"}}};
  struct stat sound;
  if (stat(kBellSoundFile, &sound) == 0 && S_ISREG(sound.st_mode))
    ways.push_back({"paplay", {kBellSoundFile}});
  ways.push_back({"zenity", {"--notification", "--text=Vidbinder"}});
  ways.push_back({"notify-send", {"Vidbinder"}});
  for (Way& way : ways) {
    const std::string path = FindOnPath(way.name);
    if (path.empty()) continue;
    way.words.insert(way.words.begin(), way.name);
    const pid_t pid = StartProcess(path, std::move(way.words));
    if (pid < 0) continue;
    const std::optional<std::int32_t> exit_code = WaitForExitWithin(pid, kBeepPatience);
    if (!exit_code || *exit_code == 0) return;
  }
}

bool IsYes(std::string answer) {
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back())))
    answer.pop_back();
  std::size_t start = 0;
  while (start < answer.size() && std::isspace(static_cast<unsigned char>(answer[start]))) ++start;
  answer.erase(0, start);
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "j" || answer == "ja" || answer == "y" || answer == "yes";
}

}  // namespace

void RealUserInterface::ShowNotice(const std::string& caption, const std::string& text) {
  const int fd = OpenTerminal();
  if (fd >= 0) {
    WriteAll(fd, caption + "\n" + WithLineFeeds(text) + "\n");
    close(fd);
    return;
  }
  if (AskOnDesktop(false, caption, text) == DialogResult::kNotShown)
    WriteAll(STDERR_FILENO, caption + ": " + WithLineFeeds(text) + "\n");
}

bool RealUserInterface::AskYesNo(const std::string& caption, const std::string& text) {
  const int fd = OpenTerminal();
  if (fd >= 0) {
    WriteAll(fd, caption + "\n" + WithLineFeeds(text) + "\n" + "[j/n] ");
    std::string answer;
    char c;
    while (true) {
      const ssize_t got = read(fd, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
      answer += c;
    }
    close(fd);
    return IsYes(answer);
  }
  const DialogResult result = AskOnDesktop(true, caption, text);
  if (result != DialogResult::kNotShown) return result == DialogResult::kYes;
  // No one could be asked: say what was not asked, and take it as No.
  WriteAll(STDERR_FILENO, caption + ": " + WithLineFeeds(text) + "\n");
  return false;
}

void RealUserInterface::DefaultBeep() {
  if (RingTerminalBell()) return;
  if (InDesktopSession()) BeepOnDesktop();
}
