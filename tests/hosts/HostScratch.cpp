#include "HostScratch.h"

#include <cstdlib>
#include <unistd.h>

juce::File builtLv2Bundle()
{
    return juce::File(MOONSIFT_LV2_PATH);
}

juce::File builtVst3Bundle()
{
    return juce::File(MOONSIFT_VST3_PATH);
}

void HostScratch::SetUp()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto name = (juce::String(test->test_suite_name()) + "." + test->name()).replace("/", "-");
    folder = juce::File(MOONSIFT_HOST_SCRATCH_DIR).getChildFile(name);
    // A run before this one leaves its folder for inspection; this run starts from nothing.
    ASSERT_TRUE(!folder.exists() || folder.deleteRecursively()) << folder.getFullPathName();
    home = folder.getChildFile("home");
    ASSERT_TRUE(home.createDirectory());
}

std::map<std::string, std::string> HostScratch::hostEnvironment() const
{
    return {{"HOME", home.getFullPathName().toStdString()},
            {"LV2_PATH", builtLv2Bundle().getParentDirectory().getFullPathName().toStdString()},
            {"VST3_PATH", builtVst3Bundle().getParentDirectory().getFullPathName().toStdString()}};
}

void HostScratch::requirePrograms(const std::map<std::string, std::string>& programsAndPackages)
{
    std::string missing;
    for (const auto& [program, package] : programsAndPackages)
        if (programInPath(program).empty())
            missing += program + " (Debian's " + package + ") ";
    if (missing.empty())
        return;
    missing += "not installed: tools/install-dependencies.sh installs the hosts";
    if (std::getenv("MOONSIFT_REAL_HOSTS_REQUIRED") != nullptr)
        FAIL() << missing;
    GTEST_SKIP() << missing;
}

std::string programInPath(const std::string& name)
{
    const auto* searchPath = std::getenv("PATH");
    for (const auto& directory :
         juce::StringArray::fromTokens(searchPath == nullptr ? "" : searchPath, ":", ""))
    {
        if (!juce::File::isAbsolutePath(directory))
            continue;
        const auto candidate = juce::File(directory).getChildFile(juce::String(name));
        if (candidate.existsAsFile() && access(candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName().toStdString();
    }
    return {};
}
