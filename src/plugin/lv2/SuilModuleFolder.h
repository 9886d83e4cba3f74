#pragma once

// Debian's Audacity 3.2.4 sets SUIL_MODULE_DIR, before it embeds any LV2 UI, to the folder its own build
// named for suil's modules. Debian's build uses the system's suil and names an empty folder, so suil looks
// for its X11-in-GTK3 module at "/libsuil_x11_in_gtk3.so", finds nothing, and suil_instance_new returns no UI
// without a word: Audacity then shows its generic controls instead of the editor. suil asks the UI's library
// for its descriptor before it opens that module, so our lv2ui_descriptor calls this first: when
// SUIL_MODULE_DIR names a folder that holds no X11 module of suil's, it is pointed at the modules of the suil
// library the host is running. A host that names a folder of its own that holds them is left alone.
namespace SuilModuleFolder
{
// Runs on the host's UI thread, where suil reads the variable; setenv is not safe against other threads
// reading the environment, which is why nothing changes unless the variable is already unusable.
void mendIfUnusable();
} // namespace SuilModuleFolder
