#include <chrono>
#include <vector>

#include "platform/processes.h"
#include "system/desktop.h"
#include "system/tools.h"
#include "text/command_line.h"

namespace {

using Clock = std::chrono::steady_clock;

// A notification tool that has not answered by then never will.
constexpr std::chrono::milliseconds kToolPatience{3000};
// A few changes a second are all a person reads; more only keep the
// server and this program busy.
constexpr std::chrono::milliseconds kShowInterval{300};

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
bool Stays(const NoticeText& text, bool final) { return final && text.stays; }

std::vector<std::string> GdbusCall(const std::string& method) {
  return {"call",          "--session",   "--dest",   kServer,
          "--object-path", kServerObject, "--method", std::string(kServer) + "." + method};
}

std::vector<std::string> GdbusNotify(const NoticeText& text, bool final, std::uint32_t id,
                                     bool reads_markup) {
  const std::string& body = text.body;
  std::vector<std::string> words = GdbusCall("Notify");
  const std::vector<std::string> arguments = {
      GVariantString(kAppName),
      "uint32 " + std::to_string(id),
      "''",
      GVariantString(text.summary),
      GVariantString(reads_markup ? MarkupEscaped(body) : body),
      "@as []",
      text.value ? "{'value': <int32 " + std::to_string(*text.value) + ">}" : "@a{sv} {}",
      Stays(text, final) ? "int32 0" : "int32 -1",
  };
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

std::vector<std::string> NotifySend(const NoticeText& text, bool final, std::uint32_t id) {
  // Whether the server reads markup cannot be asked here; most do.
  std::vector<std::string> words = {std::string("--app-name=") + kAppName, "--print-id"};
  if (id != 0) words.push_back("--replace-id=" + std::to_string(id));
  if (text.value) words.push_back("--hint=int:value:" + std::to_string(*text.value));
  if (Stays(text, final)) words.push_back("--expire-time=0");
  words.push_back("--");
  words.push_back(text.summary);
  // It reads C escapes in the body (not in the summary), as zenity does.
  words.push_back(BackslashesEscaped(MarkupEscaped(text.body)));
  return words;
}

std::vector<std::string> ZenityNotification(const NoticeText& text) {
  // zenity takes the first line as the summary, the rest as a body that
  // the server may read as markup, and reads C escapes in all of it.
  const std::string shown = text.summary + "\n" + MarkupEscaped(text.body);
  return {"--notification", "--text=" + BackslashesEscaped(shown)};
}

}  // namespace

void DesktopNotice::Offer(const NoticeText& text) {
  waiting_ = Show{text, false};
  KeepUp();
}

void DesktopNotice::KeepUp() {
  if (tool_) {
    // One past its patience is ended by a Finish that waits no more.
    if (tool_->Running() && Clock::now() - tool_started_ < kToolPatience) return;
    Took(tool_->Finish(std::chrono::milliseconds(0)));
    if (tool_) return;  // the show goes on with its next tool
  }
  if (!waiting_ || showing_) return;
  const auto now = Clock::now();
  if (last_show_ && now - *last_show_ < kShowInterval) return;
  showing_ = std::move(waiting_);
  waiting_.reset();
  last_show_ = now;
  StartTool();
}

void DesktopNotice::ShowNow(const NoticeText& text, bool final) {
  const auto finish_the_show = [this] {
    while (tool_) {
      const auto left = kToolPatience - std::chrono::duration_cast<std::chrono::milliseconds>(
                                            Clock::now() - tool_started_);
      Took(tool_->Finish(std::max(left, std::chrono::milliseconds(0))));
    }
  };
  finish_the_show();
  // What waited is older than text.
  waiting_.reset();
  showing_ = Show{text, final};
  last_show_ = Clock::now();
  StartTool();
  finish_the_show();
}

void DesktopNotice::StartTool() {
  while (showing_) {
    const Show& show = *showing_;
    bool started = false;
    switch (way_) {
      case Way::kGdbus:
        started =
            Started("gdbus",
                    capabilities_known_ ? GdbusNotify(show.text, show.final, id_, reads_markup_)
                                        : GdbusCall("GetCapabilities"),
                    true);
        break;
      case Way::kNotifySend:
        started = Started("notify-send", NotifySend(show.text, show.final, id_), true);
        break;
      case Way::kZenity:
        // It cannot replace what it shows: only the last word.
        if (!show.final) {
          showing_.reset();
          return;
        }
        started = Started("zenity", ZenityNotification(show.text), false);
        break;
      case Way::kNone:
        showing_.reset();
        return;
    }
    if (started) return;
    NextWay();
  }
}

void DesktopNotice::Took(const platform::Result<platform::ToolEnd>& end) {
  tool_.reset();
  if (end && end->how == platform::ToolEnd::How::kEndedAtLimit) hung_ = true;
  const bool answered = end && end->how == platform::ToolEnd::How::kExited && end->code == 0;
  if (answered) {
    switch (way_) {
      case Way::kGdbus:
        if (!capabilities_known_) {
          reads_markup_ = end->output.find("'body-markup'") != std::string::npos;
          capabilities_known_ = true;
          StartTool();  // the show itself, now that its form is known
          return;
        }
        [[fallthrough]];
      case Way::kNotifySend:
        if (const std::uint32_t id = IdIn(end->output, way_ == Way::kGdbus ? "uint32 " : "")) {
          id_ = id;
          showing_.reset();
          return;
        }
        break;
      case Way::kZenity:
      case Way::kNone:
        showing_.reset();
        return;
    }
  }
  NextWay();
  StartTool();
}

bool DesktopNotice::Started(const std::string& name, const std::vector<std::string>& words,
                            bool keep_output) {
  const std::optional<std::string> path = FindOnSearchPath(name, syntax_);
  if (!path) return false;
  platform::RunRequest request;
  request.path = *path;
  request.command = {words, QuotedArguments(words)};
  if (keep_output) request.output = platform::StreamUse::kKeep;
  platform::Result<platform::StartedTool> started = platform::Start(request);
  if (!started) return false;
  tool_.emplace(std::move(*started));
  tool_started_ = Clock::now();
  return true;
}

void DesktopNotice::NextWay() {
  way_ = hung_ || way_ == Way::kNone ? Way::kNone : static_cast<Way>(static_cast<int>(way_) + 1);
}
