# Every value a host, a user or a build sees of who Moonsift is lives here, once.

set(MOONSIFT_PRODUCT_NAME "Moonsift")
set(MOONSIFT_VENDOR "Crowfen")
set(MOONSIFT_VERSION "${PROJECT_VERSION}")
set(MOONSIFT_MANUFACTURER_CODE "Manu")
set(MOONSIFT_PLUGIN_CODE "Exar")
set(MOONSIFT_VST3_CATEGORY "Fx")
set(MOONSIFT_DESCRIPTION "Pitch-shifting dual delay")
set(MOONSIFT_BUNDLE_ID "com.Crowfen.Moonsift")
set(MOONSIFT_AU_EXPORT_PREFIX "MoonsiftAU")

# Tests that compare what a host reports with the version link this and read MOONSIFT_VERSION_STRING.
add_library(MoonsiftVersion INTERFACE)
target_compile_definitions(MoonsiftVersion INTERFACE MOONSIFT_VERSION_STRING="${MOONSIFT_VERSION}")

# The maker's web site: opened by the editor's wordmark, printed on the help panel, and the root of
# the LV2 URI. The default is a reserved example domain until the real address is settled.
set(MOONSIFT_WEBSITE "https://www.crowfen.example" CACHE STRING "The maker's web address")
set(MOONSIFT_LV2_URI "${MOONSIFT_WEBSITE}/plugins/moonsift" CACHE STRING "Absolute URI of the LV2 plug-in")
# Where the packages say their maintainer is reached: a mailbox at the web site's domain.
string(REGEX REPLACE "^[a-z]+://(www\\.)?([^/:]+).*$" "\\2" _moonsift_mail_domain "${MOONSIFT_WEBSITE}")
set(MOONSIFT_CONTACT_EMAIL "packages@${_moonsift_mail_domain}" CACHE STRING "The maintainer's e-mail address in the packages")

# The animated background is what the Windows and Linux builds show; macOS shows the still picture.
if(APPLE)
    set(_moonsift_animation_default OFF)
else()
    set(_moonsift_animation_default ON)
endif()
option(MOONSIFT_ANIMATED_BACKGROUND "Load and play the animated editor background" ${_moonsift_animation_default})

# The formats each platform ships. Linux adds LV2 and the Standalone application for its users;
# Windows ships the VST3 module and macOS the Audio Unit.
if(APPLE)
    set(MOONSIFT_FORMATS AU)
elseif(WIN32)
    set(MOONSIFT_FORMATS VST3)
else()
    set(MOONSIFT_FORMATS VST3 LV2 Standalone)
endif()
