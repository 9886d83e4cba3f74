#pragma once

#include <string>

// What the check found, printed as it goes: one line per expectation, headings for each area, notes
// for what is only reported, and a closing count.
class CheckReport
{
public:
    void heading(const std::string& title);
    void note(const std::string& text);
    bool expect(bool holds, const std::string& what, const std::string& detail = {});
    template <typename Value>
    bool expectEqual(const Value& actual, const Value& expected, const std::string& what)
    {
        return expect(actual == expected, what, describe(actual, expected));
    }

    // Prints "N passed, N failed" and returns the process exit code.
    int finish() const;

private:
    static std::string describe(const std::string& actual, const std::string& expected);
    template <typename Number> static std::string describe(Number actual, Number expected)
    {
        return describe(std::to_string(actual), std::to_string(expected));
    }

    int passed = 0;
    int failed = 0;
};
