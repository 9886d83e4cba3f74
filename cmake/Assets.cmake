# The editor's pictures, compiled into the plug-in as BinaryData.

include(EmbedFiles)

set(MOONSIFT_ASSET_FILES
    MoonBG.png MoonCog.png MoonsiftHelp.png MoonHelp.png MoonLogo.png
    arrow-left-30.png arrow-right-30.png bypass-red.png bypass-white.png help-20.png
    PitchiftingText.png white-grey-circle.png Crowfen2.png)
# Pictures that no code draws stay in assets/ for the maker's use but are not compiled in.
if(MOONSIFT_ANIMATED_BACKGROUND)
    list(APPEND MOONSIFT_ASSET_FILES Three-JS-6.gif)
endif()

list(TRANSFORM MOONSIFT_ASSET_FILES PREPEND "${PROJECT_SOURCE_DIR}/assets/" OUTPUT_VARIABLE moonsift_asset_paths)
moonsift_embed_files(MoonsiftAssets FILES ${moonsift_asset_paths})
