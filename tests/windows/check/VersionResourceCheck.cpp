/*
 * Reads the version resource of a module file and reports how it compares with the expected
 * identity. The resource is copied into one buffer and the queries return pointers into it, so the
 * buffer must outlive every use of them. Without a readable resource the check stops at once;
 * after that, a missing block fails its own check and the later ones still run. Wide text is
 * narrowed before it is compared.
 */
#include "ExpectedIdentity.h"
#include "ModuleChecks.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace
{
// VerQueryValueW hands back the raw table, so the fields must keep this order and size: the
// language word first, then the code page, four bytes for each entry.
struct Translation
{
    WORD language;
    WORD codePage;
};

// Widens byte by byte without decoding, so the text has to be plain ASCII.
std::wstring widened(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// A character beyond ASCII becomes '?', so it shows up as a mismatch against the plain expected
// text.
std::string narrowed(const wchar_t* text)
{
    std::string result;
    for (; *text != 0; ++text)
        result += *text < 0x80 ? static_cast<char>(*text) : '?';
    return result;
}

std::string hexText(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}
} // namespace

void checkVersionResource(CheckReport& report, const std::string& modulePath)
{
    report.heading("Version resource");
    const auto path = widened(modulePath);
    DWORD ignored = 0;
    const auto size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<char> data(size);
    if (!report.expect(size > 0 && GetFileVersionInfoW(path.c_str(), 0, size, data.data()),
                       "Windows reads the module's version information"))
        return;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (report.expect(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
                          fixed != nullptr,
                      "fixed file information"))
    {
        // Noted ahead of the comparisons, so a failure can be read beside the actual values. Each
        // version half packs two 16-bit numbers: 0x00010002 stands for 1.2.
        report.note("file version " + hexText(fixed->dwFileVersionMS) + " " +
                    hexText(fixed->dwFileVersionLS) + ", product version " +
                    hexText(fixed->dwProductVersionMS) + " " + hexText(fixed->dwProductVersionLS) +
                    ", flags " + hexText(fixed->dwFileFlags) + ", OS " + hexText(fixed->dwFileOS) +
                    ", type " + hexText(fixed->dwFileType));
        report.expect(fixed->dwFileVersionMS == Expected::fileVersionHigh &&
                          fixed->dwFileVersionLS == Expected::fileVersionLow,
                      std::string("file version ") + Expected::version + ".0");
        report.expect(fixed->dwProductVersionMS == 0 && fixed->dwProductVersionLS == 0,
                      "product version 0.0.0.0");
        report.expect(fixed->dwFileFlags == 0 && fixed->dwFileOS == 0 && fixed->dwFileType == 0,
                      "no file flags, OS or type");
    }

    Translation* translations = nullptr;
    if (report.expect(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                                     reinterpret_cast<void**>(&translations), &length) &&
                          length >= sizeof(Translation),
                      "translation table"))
        report.expect(length == sizeof(Translation) && translations[0].language == 0x0409 &&
                          translations[0].codePage == 1252,
                      "one translation: US English (0x0409), code page 1252");

    const struct
    {
        const wchar_t* field;
        const char* value;
    } strings[] = {{L"CompanyName", "Crowfen"},
                   {L"FileDescription", "Moonsift"},
                   {L"FileVersion", Expected::version},
                   {L"ProductName", "Moonsift"},
                   {L"ProductVersion", Expected::version}};
    for (const auto& entry : strings)
    {
        // The block is named after its translation in hexadecimal: 0409 for the language, then
        // 04E4, which is 1252, for the code page.
        const auto query = std::wstring(L"\\StringFileInfo\\040904E4\\") + entry.field;
        wchar_t* value = nullptr;
        const auto found =
            VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length);
        report.expectEqual(found && value != nullptr ? narrowed(value) : std::string("(missing)"),
                           std::string(entry.value), narrowed(entry.field));
    }
}
