/*
 * Fills the video path into a parameter pattern under the system's lead-byte rules, then passes
 * everything to OpenMinimised.
 */
#include "job/start_tool.h"

#include "text/text_ops.h"

bool StartTool(System& system, const ProgramLocation& program, const std::string& program_name,
               const std::string& pattern, const std::string& video_path) {
  const std::string parameters = FillPlaceholder(pattern, video_path, system.text.lead_bytes);
  return system.processes.OpenMinimised(program_name, parameters, program.dir);
}
