// px8tool: the command-line tool for sprite library files.
#include "px8tool_commands.h"

#include <iostream>

int main(int argc, char** argv) {
    return RunPx8Tool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
