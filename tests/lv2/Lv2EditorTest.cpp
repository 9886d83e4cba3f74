// The plug-in's own editor as an LV2 host shows it: embedded in a window of the host's, reaching its
// processor through instance-access, driven by the host's idle calls, and clicked with the desktop's own
// tool on a virtual display. A preset chosen there must reach the host on the notify port.

#include "LilvHost.h"

#include "plugin/Presets.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

// Last: Xlib defines macros (Bool, None, Status) that the headers above would trip over.
#include <X11/Xlib.h>

extern char** environ;

namespace
{
// Where the editor's "next preset" arrow sits in its window.
constexpr int nextPresetX = 445, nextPresetY = 14;
constexpr int editorWidth = 720, editorHeight = 405;

class EmbeddedEditor
{
public:
    EmbeddedEditor(LilvHost& host, const LilvPlugin* plugin, LV2_Handle instance, Window parent)
    {
        auto* uis = lilv_plugin_get_uis(plugin);
        const LilvUI* ui = lilv_uis_size(uis) > 0 ? lilv_uis_get(uis, lilv_uis_begin(uis)) : nullptr;
        if (ui == nullptr)
            return;
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        library = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
        lilv_free(binary);
        const std::string uiUri = lilv_node_as_uri(lilv_ui_get_uri(ui));
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        const std::string bundlePath = bundle;
        lilv_free(bundle);
        lilv_uis_free(uis);
        if (library == nullptr)
            return;

        const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        for (uint32_t index = 0; entry != nullptr && (descriptor = entry(index)) != nullptr; ++index)
            if (uiUri == descriptor->URI)
                break;
        if (descriptor == nullptr)
            return;

        features = {{LV2_URID__map, host.mapFeature()},
                    {LV2_UI__parent, reinterpret_cast<void*>(parent)},
                    {LV2_INSTANCE_ACCESS_URI, instance},
                    {LV2_UI__idleInterface, nullptr}};
        for (const auto& feature : features)
            featureList.push_back(&feature);
        featureList.push_back(nullptr);

        LV2UI_Widget widget = nullptr;
        handle = descriptor->instantiate(
            descriptor, MOONSIFT_LV2_URI, bundlePath.c_str(),
            [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr, &widget,
            featureList.data());
        if (handle != nullptr && descriptor->extension_data != nullptr)
            idleInterface =
                static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    }

    ~EmbeddedEditor()
    {
        if (handle != nullptr)
            descriptor->cleanup(handle);
        if (library != nullptr)
            dlclose(library);
    }

    bool isShown() const noexcept { return handle != nullptr && idleInterface != nullptr; }

    // The host's idle calls, for a while: the editor handles its events and messages only in them.
    void idleFor(std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
        {
            idleInterface->idle(handle);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Runs a program to its end while the editor keeps being idled, as the host's event loop would.
    bool runWhileIdling(std::vector<std::string> command)
    {
        std::vector<char*> arguments;
        for (auto& argument : command)
            arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0)
            return false;
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0)
            idleFor(std::chrono::milliseconds(10));
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featureList;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
};

bool matchesPreset(const std::map<std::string, AnnouncedValue>& values, const Preset& preset)
{
    for (const auto& [id, value] : presetValues(preset))
    {
        const auto found = values.find(std::string(MOONSIFT_LV2_URI) + ":" + id);
        if (found != values.end() && std::abs(found->second.value - value) > 1.0e-5)
            return false;
    }
    return true;
}
} // namespace

TEST(Lv2Editor, PresetChosenInTheEditorReachesTheHostAsValuesAndAStateChange)
{
    // As a desktop host's toolkit does, before any window: the plug-in's editor talks to the server from
    // its own connection, and, with no window manager here, asks for properties that do not exist, which
    // Xlib's default handler would answer by ending the process.
    XInitThreads();
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    const auto parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, editorWidth, editorHeight, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    LilvHost host;
    const auto* plugin = host.plugin(MOONSIFT_LV2_URI);
    ASSERT_NE(plugin, nullptr);
    {
        HostedInstance instance(host, plugin);
        ASSERT_TRUE(instance.isValid());
        instance.run();

        EmbeddedEditor editor(host, plugin, instance.handle(), parent);
        ASSERT_TRUE(editor.isShown());
        editor.idleFor(std::chrono::milliseconds(1500));
        EXPECT_TRUE(instance.run().values.empty()) << "opening the editor changed parameters";

        // The first choice after the instance was prepared may only re-arm the preset box: allow a few.
        // The editor applies a choice asynchronously, so the host keeps idling and running it a while.
        NotifyMessages heard;
        const auto listen = [&](std::chrono::milliseconds duration, bool untilStateChanged)
        {
            const auto end = std::chrono::steady_clock::now() + duration;
            while (std::chrono::steady_clock::now() < end &&
                   !(untilStateChanged && heard.stateChangedNotices > 0))
            {
                editor.idleFor(std::chrono::milliseconds(20));
                const auto messages = instance.run();
                heard.stateChangedNotices += messages.stateChangedNotices;
                for (const auto& [uri, value] : messages.values)
                    heard.values[uri] = value;
            }
        };
        for (int click = 0; click < 3 && heard.stateChangedNotices == 0; ++click)
        {
            ASSERT_TRUE(editor.runWhileIdling({"xdotool", "mousemove", std::to_string(nextPresetX),
                                               std::to_string(nextPresetY), "click", "1"}));
            listen(std::chrono::seconds(4), true);
        }
        // The knobs pass the preset's values on shortly after the choice itself.
        listen(std::chrono::seconds(1), false);

        EXPECT_GE(heard.stateChangedNotices, 1);
        ASSERT_FALSE(heard.values.empty()) << "no patch:Set reached the host";
        EXPECT_TRUE(std::any_of(presetTable.begin(), presetTable.end(),
                                [&](const Preset& preset) { return matchesPreset(heard.values, preset); }))
            << "the values announced are not those of any preset";
    }
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}
