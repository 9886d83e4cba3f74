#include "CheckReport.h"

#include <cstdio>

void CheckReport::heading(const std::string& title)
{
    std::printf("\n== %s\n", title.c_str());
}

void CheckReport::note(const std::string& text)
{
    std::printf("   %s\n", text.c_str());
}

bool CheckReport::expect(bool holds, const std::string& what, const std::string& detail)
{
    ++(holds ? passed : failed);
    std::printf("%s %s%s%s\n", holds ? "ok  " : "FAIL", what.c_str(), detail.empty() ? "" : ": ",
                detail.c_str());
    std::fflush(stdout);
    return holds;
}

int CheckReport::finish() const
{
    std::printf("\n%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

std::string CheckReport::describe(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return actual;
    return actual + " (expected " + expected + ")";
}
