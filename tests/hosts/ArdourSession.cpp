#include "ArdourSession.h"

#include "HostScratch.h"

#include <sstream>

namespace
{
// A host that hangs is a failure, not a stuck test run.
std::vector<std::string> withTimeLimit(std::vector<std::string> command)
{
    command.insert(command.begin(), {"/usr/bin/timeout", "-s", "KILL", "120"});
    return command;
}
} // namespace

bool ArdourSession::Report::succeeded() const
{
    return run.exitCode == 0 && run.standardOutput.find("FAILED ") == std::string::npos;
}

std::optional<double> ArdourSession::Report::value(const std::string& label) const
{
    for (const auto& [name, number] : values)
        if (name == label)
            return number;
    return std::nullopt;
}

ArdourSession::ArdourSession(juce::File sessionFolder, std::map<std::string, std::string> hostEnvironment)
    : folder(std::move(sessionFolder)), environment(std::move(hostEnvironment))
{
}

ToolRun ArdourSession::scanVst3(const juce::File& bundle) const
{
    auto scannerEnvironment = environment;
    scannerEnvironment["LD_LIBRARY_PATH"] = MOONSIFT_ARDOUR_LIBRARY_DIR;
    return runProgram(withTimeLimit({std::string(MOONSIFT_ARDOUR_LIBRARY_DIR) + "/ardour-vst3-scanner", "-q",
                                     "-f", bundle.getFullPathName().toStdString()}),
                      scannerEnvironment);
}

ArdourSession::Report ArdourSession::record(double seconds) const
{
    return step({"record", folder.getFullPathName().toStdString(), std::to_string(seconds)});
}

ArdourSession::Report ArdourSession::insert(const std::string& type, const std::string& id) const
{
    return step({"insert", folder.getFullPathName().toStdString(), type, id});
}

ArdourSession::Report ArdourSession::set(const std::string& label, double value) const
{
    return step({"set", folder.getFullPathName().toStdString(), label, std::to_string(value)});
}

ArdourSession::Report ArdourSession::show() const
{
    return step({"show", folder.getFullPathName().toStdString()});
}

ArdourSession::Report ArdourSession::bounce(const std::string& name) const
{
    return step({"bounce", folder.getFullPathName().toStdString(), name});
}

juce::Array<juce::File> ArdourSession::soundFiles(const std::string& name) const
{
    auto files =
        folder.getChildFile("interchange").findChildFiles(juce::File::findFiles, true, name + "*.wav");
    files.sort();
    return files;
}

std::string ArdourSession::lv2BundleScanned(const juce::File& home)
{
    // Ardour's scan log names the bundle each LV2 plug-in came from, XML-escaped.
    const auto log = home.getChildFile(".config/ardour7/plugin_metadata/scan_log").loadFileAsString();
    const auto bundle =
        log.fromFirstOccurrenceOf("Bundle: ", false, false).upToFirstOccurrenceOf("&#10;", false, false);
    return bundle.toStdString();
}

ArdourSession::Report ArdourSession::step(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command{programInPath("ardour7-lua"), MOONSIFT_ARDOUR_SCRIPT};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Report report;
    report.run = runProgram(withTimeLimit(command), environment);

    std::istringstream lines(report.run.standardOutput);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "LISTED")
        {
            Listed listed;
            words >> listed.type >> listed.uniqueId >> listed.name >> listed.path;
            report.listed.push_back(listed);
        }
        else if (kind == "INSERTED")
            words >> report.insertedName >> report.latency;
        else if (kind == "VALUE")
        {
            std::string label;
            double value = 0.0;
            if (words >> label >> value)
                report.values.emplace_back(label, value);
        }
    }
    return report;
}
