// RunPx8Tool: the px8tool commands (list, export, palette, verify, pack) behind one entry point.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// args excludes the program name. Returns the exit status: 0 on success, 1 on any error, whose
// message is then the last line written to err.
int RunPx8Tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
