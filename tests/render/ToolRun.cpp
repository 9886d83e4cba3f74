#include "ToolRun.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> variables;
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable(*entry);
        if (environment.count(variable.substr(0, variable.find('='))) == 0)
            variables.push_back(variable);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    return variables;
}

std::vector<char*> pointersTo(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (const auto& text : strings)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

ToolRun runProgram(const std::vector<std::string>& command,
                   const std::map<std::string, std::string>& environment)
{
    juce::TemporaryFile outFile(".out"), errFile(".err");
    const auto variables = environmentWith(environment);
    auto argv = pointersTo(command);
    auto envp = pointersTo(variables);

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

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& command,
                                     const std::map<std::string, std::string>& environment)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const auto variables = environmentWith(environment);
    auto argv = pointersTo(command);
    auto envp = pointersTo(variables);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        pid = child;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    input = fds[1];
}

BackgroundProgram::~BackgroundProgram()
{
    stop();
}

bool BackgroundProgram::isRunning()
{
    return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

void BackgroundProgram::stop()
{
    if (input >= 0)
        close(input);
    input = -1;
    if (pid <= 0)
        return;
    // A moment to leave of its own accord once its input has closed, then a polite signal.
    for (int wait = 0; wait < 20 && isRunning(); ++wait)
        juce::Thread::sleep(50);
    if (isRunning())
        kill(pid, SIGTERM);
    // One that does not heed it in ten seconds (a host stuck in a dialog) is made to go.
    for (int wait = 0; wait < 200 && isRunning(); ++wait)
        juce::Thread::sleep(50);
    if (isRunning())
        kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

ToolRun runRenderTool(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> command{MOONSIFT_RENDER_TOOL};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command, environment);
}
