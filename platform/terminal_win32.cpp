// A Windows program of the GUI subsystem has no terminal: nothing to open,
// no bell to ring.
#include "platform/terminal.h"

namespace platform {

std::unique_ptr<Terminal> Terminal::Open() { return nullptr; }

// Never called: no Terminal is ever made here.
Terminal::~Terminal() = default;
void Terminal::Write(std::string_view) {}
std::string Terminal::ReadLine() { return std::string(); }

bool RingTerminalBell() { return false; }

}  // namespace platform
