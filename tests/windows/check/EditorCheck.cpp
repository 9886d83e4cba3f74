#include "ModuleChecks.h"
#include "PluginInstance.h"

#include <pluginterfaces/gui/iplugview.h>

#include <windows.h>

#include <psapi.h>

using namespace Steinberg;

namespace
{
constexpr int editorWidth = 720;
constexpr int editorHeight = 405;

// Runs the message loop as a host's UI thread does, so the editor's timer and paints happen.
void runMessageLoop(DWORD milliseconds)
{
    const auto end = GetTickCount() + milliseconds;
    while (GetTickCount() < end)
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
}

// The memory the process is using, in megabytes.
long long workingSetMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<long long>(counters.WorkingSetSize / (1024 * 1024));
}

HWND createParentWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"MoonsiftCheckEditorParent";
    RegisterClassW(&windowClass);
    RECT frame{0, 0, editorWidth, editorHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExW(0, windowClass.lpszClassName, L"Moonsift", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}
} // namespace

void checkEditor(CheckReport& report, IPluginFactory& factory, const ClassId& componentClassId,
                 HostApplication& host)
{
    report.heading("Editor");
    PluginInstance instance(factory, componentClassId.data(), host);
    if (!report.expect(instance.isReady(), "instance ready", instance.error()))
        return;
    // The Windows editor decodes every frame of its animated background as it is made: the time this
    // takes and the memory the frames hold show that it did.
    const auto memoryBefore = workingSetMegabytes();
    const auto madeAt = GetTickCount();
    auto* createdView = instance.controller().createView(Vst::ViewType::kEditor);
    if (!report.expect(createdView != nullptr, "the controller makes an editor view"))
        return;
    report.note("making it took " + std::to_string(GetTickCount() - madeAt) + " ms; it holds " +
                std::to_string(workingSetMegabytes() - memoryBefore) + " MB");
    auto view = owned(createdView);
    report.expect(view->isPlatformTypeSupported(kPlatformTypeHWND) == kResultTrue, "it goes into an HWND");
    ViewRect size;
    view->getSize(&size);
    report.expectEqual(std::to_string(size.getWidth()) + " x " + std::to_string(size.getHeight()),
                       std::to_string(editorWidth) + " x " + std::to_string(editorHeight), "its size");

    auto* parent = createParentWindow();
    if (!report.expect(parent != nullptr, "a host window to put it in"))
        return;
    if (report.expect(view->attached(parent, kPlatformTypeHWND) == kResultOk,
                      "the editor opens in the host window"))
    {
        report.expect(GetWindow(parent, GW_CHILD) != nullptr, "it puts its window inside the host's");
        runMessageLoop(500);
        report.expect(IsWindow(GetWindow(parent, GW_CHILD)) != FALSE,
                      "it runs for half a second of messages");
        report.expect(view->removed() == kResultOk, "the editor closes");
    }
    DestroyWindow(parent);
}
