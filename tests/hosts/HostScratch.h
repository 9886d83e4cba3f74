#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

// What every real-host test stands on: a scratch folder of the test's own under the build folder (kept
// after the run, for the sessions, exports and screenshots to be looked at), a fresh home folder inside it
// where the hosts keep their configuration, and plug-in search paths that name the build's folders alone.
class HostScratch : public ::testing::Test
{
protected:
    void SetUp() override;

    juce::File file(const std::string& name) const { return folder.getChildFile(name); }
    std::string path(const std::string& name) const { return file(name).getFullPathName().toStdString(); }

    // The environment every host runs in: HOME, LV2_PATH and VST3_PATH.
    std::map<std::string, std::string> hostEnvironment() const;

    // Skips the test when a host's program is missing and the suite is run by hand; fails it when the
    // project's scripts run it (they set MOONSIFT_REAL_HOSTS_REQUIRED), as they install the hosts first.
    // Call from SetUp, after this class's own.
    void requirePrograms(const std::map<std::string, std::string>& programsAndPackages);

    juce::File folder;
    juce::File home;
};

// A program's path found in PATH, or an empty string.
std::string programInPath(const std::string& name);

// The built bundles and the folders they are in.
juce::File builtLv2Bundle();
juce::File builtVst3Bundle();
