#include "settings/script_template.h"

#include "text/filled_lines.h"

bool ScriptTemplate::PutFilled(std::string_view value, const LeadBytes& lead,
                               const BytesSink& put) const {
  return PutFilledLines(text_ ? std::string_view(*text_) : std::string_view(), left_out_, value,
                        lead, put);
}
