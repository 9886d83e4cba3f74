#pragma once

#include "render/ToolRun.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One Ardour session driven headless through Ardour's own session tools (ardour7-lua running
// ardour-session.lua, and ardour7-export), each step a run of its own as a user's sittings would be.
class ArdourSession
{
public:
    struct Listed
    {
        std::string type; // lv2 or vst3
        std::string uniqueId;
        std::string name;
        std::string path;
    };

    // What one step printed.
    struct Report
    {
        ToolRun run;
        std::vector<Listed> listed;
        std::string insertedName;
        int latency = -1;
        std::vector<std::pair<std::string, double>> values;

        bool succeeded() const;
        // The first parameter of that label (a VST3 also has the framework's own Bypass, listed last).
        std::optional<double> value(const std::string& label) const;
    };

    ArdourSession(juce::File sessionFolder, std::map<std::string, std::string> environment);

    // Ardour scans a VST3 only in its scanner program, as its plug-in manager does when asked to.
    ToolRun scanVst3(const juce::File& bundle) const;

    Report record(double seconds) const;
    Report insert(const std::string& type, const std::string& id) const;
    Report set(const std::string& label, double value) const;
    Report show() const;

    // The take through the track's plug-ins and fader into new files (Ardour's offline bounce, which
    // makes the plug-in start afresh: an export instead runs it from wherever the engine left it).
    Report bounce(const std::string& name) const;

    // The session's sound files whose names start so, left then right: "Take1" for the recorded take.
    juce::Array<juce::File> soundFiles(const std::string& name) const;

    static std::string lv2BundleScanned(const juce::File& home);

private:
    Report step(const std::vector<std::string>& arguments) const;

    juce::File folder;
    std::map<std::string, std::string> environment;
};
