#include "settings/template_file.h"

#include "job/indexing_tools.h"
#include "text/text_ops.h"

bool LoadTemplateFile(System& system, const std::string& settings_base,
                      const std::string& video_path, LineList& work, std::string* avi_maker) {
  const std::string path = settings_base + ".txt";
  if (system.files.IsExistingFile(path)) {
    try {
      work.ReadFile(system.files, path);
    } catch (const std::exception&) {
      // Unreadable: the built-in template serves.
    }
  }
  if (work.Count() == 0) return false;

  const CaseInsensitiveEquals& equals = system.text.equals_ignoring_case;
  avi_maker->clear();
  int directive = work.FindText(kAviMakerDirective, equals);
  if (directive >= 0) {
    *avi_maker = kDefaultAviMaker;
  } else {
    directive = work.FindName(kAviMakerDirective, equals);
    if (directive >= 0) *avi_maker = work.ValueOf(static_cast<std::size_t>(directive));
  }
  if (directive >= 0) work.Delete(static_cast<std::size_t>(directive));

  work.SetText(FillPlaceholder(work.JoinedText(), video_path, system.text.lead_bytes));
  return true;
}
