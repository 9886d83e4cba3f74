#include "ToolRun.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ToolRun runProgram(const std::vector<std::string>& command,
                   const std::map<std::string, std::string>& environment)
{
    juce::TemporaryFile outFile(".out"), errFile(".err");

    std::vector<std::string> variables;
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable(*entry);
        if (environment.count(variable.substr(0, variable.find('='))) == 0)
            variables.push_back(variable);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);

    std::vector<char*> argv, envp;
    for (const auto& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const auto& variable : variables)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.getFile().getFullPathName().toRawUTF8(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.getFile().getFullPathName().toRawUTF8(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);

    ToolRun run;
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
    {
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);

    juce::MemoryBlock out, err;
    outFile.getFile().loadFileAsData(out);
    errFile.getFile().loadFileAsData(err);
    run.standardOutput.assign(static_cast<const char*>(out.getData()), out.getSize());
    run.standardError.assign(static_cast<const char*>(err.getData()), err.getSize());
    return run;
}

ToolRun runRenderTool(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> command{MOONSIFT_RENDER_TOOL};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command, environment);
}
