// Notice, question and beep on POSIX systems. Only generic POSIX code lives
// here. The terminal comes first; without one, a desktop dialog tool; without
// that, standard error, a No and silence.
#include "platform/user_interface.h"

#include "platform/posix_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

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

// The desktop's dialog tool: its name and where it lies; empty outside a
// desktop session or when there is none.
struct DialogTool {
  std::string name, path;
};

DialogTool DesktopDialogTool() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(x11 && *x11) && !(wayland && *wayland)) return {};
  for (const char* name : {"zenity", "kdialog"}) {
    std::string path = FindOnPath(name);
    if (!path.empty()) return {name, std::move(path)};
  }
  return {};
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
  const DialogTool tool = DesktopDialogTool();
  if (tool.name == "zenity") {
    SpawnAndWait(tool.path, {"zenity", "--info", "--no-wrap", "--title=" + caption,
                             "--text=" + WithLineFeeds(text)});
  } else if (tool.name == "kdialog") {
    SpawnAndWait(tool.path, {"kdialog", "--title", caption, "--msgbox", WithLineFeeds(text)});
  } else {
    WriteAll(STDERR_FILENO, caption + ": " + WithLineFeeds(text) + "\n");
  }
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
  const DialogTool tool = DesktopDialogTool();
  if (tool.name == "zenity")
    return SpawnAndWait(tool.path, {"zenity", "--question", "--no-wrap", "--title=" + caption,
                                    "--text=" + WithLineFeeds(text)}) == 0;
  if (tool.name == "kdialog")
    return SpawnAndWait(tool.path, {"kdialog", "--title", caption, "--yesno",
                                    WithLineFeeds(text)}) == 0;
  return false;
}

void RealUserInterface::DefaultBeep() { RingTerminalBell(); }
