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

// A program left running while a test talks to it, stopped (and waited for) at the latest when this
// object goes. Its standard input stays open until then, for programs that quit when it closes.
class BackgroundProgram
{
public:
    BackgroundProgram(const std::vector<std::string>& command,
                      const std::map<std::string, std::string>& environment);
    ~BackgroundProgram();

    bool isRunning();
    void stop();

private:
    int pid = -1;
    int input = -1;
};

// The render tool built with these tests, with these arguments.
ToolRun runRenderTool(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment = {});
