#include "system/desktop_notice.h"

#include <chrono>
#include <vector>

#include "platform/processes.h"
#include "platform/text_rules.h"
#include "system/tools.h"
#include "text/command_line.h"

namespace {

// A notification tool that has not answered by then never will.
constexpr std::chrono::milliseconds kToolPatience{3000};

constexpr char kServer[] = "org.freedesktop.Notifications";
constexpr char kServerObject[] = "/org/freedesktop/Notifications";
constexpr char kAppName[] = "Vidbinder";

// The number after the first "uint32 " (gdbus: "(uint32 7,)") or at the
// start (notify-send: "7"); 0 where there is none.
std::uint32_t IdIn(const std::string& output, const std::string& after) {
  std::size_t at = 0;
  if (!after.empty()) {
    at = output.find(after);
    if (at == std::string::npos) return 0;
    at += after.size();
  }
  std::uint64_t id = 0;
  for (; at < output.size() && output[at] >= '0' && output[at] <= '9'; ++at) {
    id = id * 10 + static_cast<std::uint64_t>(output[at] - '0');
    if (id > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(id);
}

// Failures stay until dismissed; anything else as the server likes.
bool Stays(const NoticeText& text, bool final) { return final && text.summary != kAppName; }

std::vector<std::string> GdbusCall(const std::string& method) {
  return {"call",          "--session",   "--dest",   kServer,
          "--object-path", kServerObject, "--method", std::string(kServer) + "." + method};
}

}  // namespace

void DesktopNotice::Show(const NoticeText& text, bool final) {
  while (way_ != Way::kNone) {
    bool shown = false;
    switch (way_) {
      case Way::kGdbus:
        shown = WithGdbus(text, final);
        break;
      case Way::kNotifySend:
        shown = WithNotifySend(text, final);
        break;
      case Way::kZenity:
        // It cannot replace what it shows: only the last word.
        if (!final) return;
        shown = WithZenity(text);
        break;
      case Way::kNone:
        return;
    }
    if (shown) return;
    way_ = hung_ ? Way::kNone : static_cast<Way>(static_cast<int>(way_) + 1);
  }
}

bool DesktopNotice::Ran(const std::string& name, const std::vector<std::string>& words,
                        std::string* output) {
  const std::optional<std::string> path = FindOnSearchPath(name, syntax_);
  if (!path) return false;
  platform::RunRequest request;
  request.path = *path;
  request.command = {words, QuotedArguments(words)};
  if (output) request.output = platform::StreamUse::kKeep;
  request.limit = kToolPatience;
  platform::Result<platform::ToolEnd> end = platform::Run(request);
  if (!end) return false;
  if (end->how == platform::ToolEnd::How::kEndedAtLimit) hung_ = true;
  if (output) *output = std::move(end->output);
  return end->how == platform::ToolEnd::How::kExited && end->code == 0;
}

bool DesktopNotice::WithGdbus(const NoticeText& text, bool final) {
  std::string output;
  if (!capabilities_known_) {
    if (!Ran("gdbus", GdbusCall("GetCapabilities"), &output)) return false;
    reads_markup_ = output.find("'body-markup'") != std::string::npos;
    capabilities_known_ = true;
    output.clear();
  }
  const std::string body = platform::Utf8Of(text.body);
  std::vector<std::string> words = GdbusCall("Notify");
  const std::vector<std::string> arguments = {
      GVariantString(kAppName),
      "uint32 " + std::to_string(id_),
      "''",
      GVariantString(platform::Utf8Of(text.summary)),
      GVariantString(reads_markup_ ? MarkupEscaped(body) : body),
      "@as []",
      text.value ? "{'value': <int32 " + std::to_string(*text.value) + ">}" : "@a{sv} {}",
      Stays(text, final) ? "int32 0" : "int32 -1",
  };
  words.insert(words.end(), arguments.begin(), arguments.end());
  if (!Ran("gdbus", words, &output)) return false;
  const std::uint32_t id = IdIn(output, "uint32 ");
  if (id == 0) return false;
  id_ = id;
  return true;
}

bool DesktopNotice::WithNotifySend(const NoticeText& text, bool final) {
  // Whether the server reads markup cannot be asked here; most do.
  std::vector<std::string> words = {std::string("--app-name=") + kAppName, "--print-id"};
  if (id_ != 0) words.push_back("--replace-id=" + std::to_string(id_));
  if (text.value) words.push_back("--hint=int:value:" + std::to_string(*text.value));
  if (Stays(text, final)) words.push_back("--expire-time=0");
  words.push_back("--");
  words.push_back(platform::Utf8Of(text.summary));
  // It reads C escapes in the body (not in the summary), as zenity does.
  words.push_back(BackslashesEscaped(MarkupEscaped(platform::Utf8Of(text.body))));
  std::string output;
  if (!Ran("notify-send", words, &output)) return false;
  const std::uint32_t id = IdIn(output, "");
  if (id == 0) return false;
  id_ = id;
  return true;
}

bool DesktopNotice::WithZenity(const NoticeText& text) {
  // zenity takes the first line as the summary, the rest as a body that
  // the server may read as markup, and reads C escapes in all of it.
  const std::string shown =
      platform::Utf8Of(text.summary) + "\n" + MarkupEscaped(platform::Utf8Of(text.body));
  return Ran("zenity", {"--notification", "--text=" + BackslashesEscaped(shown)}, nullptr);
}
