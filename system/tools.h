#pragma once

// The tools around the program, found, run and started: the seam the job
// uses. The file that is found is the file that runs, and what a tool is
// given comes ready from the job, never split or filled here.

#include <optional>
#include <string>
#include <vector>

#include "platform/processes.h"
#include "text/text_rules.h"

// How the system hands a file to run or start to a command interpreter,
// which reads the tool's line itself.
enum class Starter {
  kDirect,  // the tool gets its words or its line as they are
  // cmd.exe reads the whole line as commands: "&" and "|" join commands,
  // "%NAME%" and "!NAME!" are expanded, inside quotes too (Windows, a run
  // of a command script or a shortcut).
  kCommandInterpreter,
  // The shell may hand the start to cmd.exe, which expands "%NAME%" and
  // "!NAME!" in the whole line, quoted or not (Windows, a start of
  // anything but a program).
  kExpandingShell,
};

class Tools {
 public:
  explicit Tools(const PathSyntax& syntax) : syntax_(syntax) {}
  virtual ~Tools() = default;

  // The tool of that name, for a tool that will run in folder. A name with
  // a separator is a path: a full one as it stands, a relative one inside
  // folder. A bare name is looked for in folder, then where the system
  // registers tools (a full path only), then in the folders of the search
  // path in order (an empty one is skipped; a relative one is made full
  // against the current folder where the syntax lets it count, and skipped
  // elsewhere); never in the current folder by itself. A file at the path
  // or in folder is the tool meant, whether or not it can be started; on
  // the search path only one that can is. nullopt when there is none.
  virtual std::optional<std::string> Find(const std::string& name, const std::string& folder);

  // The folders of the search path that are full paths, in order: an empty
  // or relative entry names a folder of wherever the program was started,
  // and is left out.
  virtual std::vector<std::string> FullSearchFolders();

  // A bare name in the first of FullSearchFolders() that holds a file of
  // that name that can be started; never a registered tool, never from the
  // current folder. nullopt when there is none.
  virtual std::optional<std::string> FindInFullSearchFolders(const std::string& name);

  enum class Verb { kRun, kStart };
  // How RunAndWait (kRun) or Start (kStart) hands the file at path to the
  // system.
  virtual Starter StarterOf(const std::string& path, Verb verb);

  // Runs the tool at path (full, never looked up) with this program's
  // folder and environment, and waits for it without a limit. Both its
  // streams pass on to this program's as they come and are heard, where the
  // system lets them be caught (POSIX); on Windows the tool keeps its own
  // console and nothing is heard. A stream whose pipe cannot be made is
  // left as this program's, and ToolEnd::unheard says why.
  virtual platform::Result<platform::ToolEnd> RunAndWait(const std::string& path,
                                                         const platform::ToolCommand& command,
                                                         platform::Hearing& hearing);

  // Starts the tool at path in folder, minimised, so that it outlives this
  // program, and does not wait.
  virtual platform::Result<void> Start(const std::string& path,
                                       const platform::ToolCommand& command,
                                       const std::string& folder);

 protected:
  const PathSyntax& syntax() const { return syntax_; }

 private:
  PathSyntax syntax_;
};

// As Tools::Find for a bare name that does not lie beside the program: the
// registered tool or the search path only.
std::optional<std::string> FindOnSearchPath(const std::string& name, const PathSyntax& syntax);
