#pragma once

#include <map>
#include <string>
#include <vector>

// Runs a program to completion, the way a shell would, and keeps what it printed.
struct ToolRun
{
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

// command[0] is the program's path. Standard input is empty; environment adds to or replaces variables
// of this process's environment for the child only.
ToolRun runProgram(const std::vector<std::string>& command,
                   const std::map<std::string, std::string>& environment = {});

// The render tool built with these tests, with these arguments.
ToolRun runRenderTool(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment = {});
