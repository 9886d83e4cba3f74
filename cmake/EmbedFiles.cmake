# moonsift_embed_files(<target> FILES <file>...)
#
# Embeds files in a static library as the namespace BinaryData, with the identifiers JUCE's resource
# generator would give them (MoonBG_png, ThreeJS6_gif, ...) and a <name>Size for each. The bytes go in
# through the assembler's .incbin instead of a generated C++ array: the 6 MB animation would otherwise be
# about four times as much source, slow to compile in every clean build.

function(moonsift_embed_files target)
    cmake_parse_arguments(PARSE_ARGV 1 EMBED "" "" "FILES")
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    set(header "${out_dir}/BinaryData.h")
    set(assembly "${out_dir}/BinaryData.S")

    set(header_text "#pragma once\n\n// Generated from the files in assets/; do not edit.\n\n#include <cstring>\n\nnamespace BinaryData\n{\n")
    set(table_text "")
    set(assembly_text [=[
#if defined(__APPLE__)
#define MOONSIFT_SYMBOL(name) _##name
    .const_data
#elif defined(_WIN32)
#define MOONSIFT_SYMBOL(name) name
    .section .rdata,"dr"
#else
#define MOONSIFT_SYMBOL(name) name
    .section .rodata
#endif
]=])
    # JUCE's naming: the extension's dot becomes an underscore and anything else not allowed in an
    # identifier is dropped.
    set(identifiers "")
    foreach(file IN LISTS EMBED_FILES)
        get_filename_component(file_name "${file}" NAME)
        string(REPLACE "." "_" identifier "${file_name}")
        string(REGEX REPLACE "[^A-Za-z0-9_]" "" identifier "${identifier}")
        list(APPEND identifiers "${identifier}")
    endforeach()

    set(count 0)
    foreach(file identifier IN ZIP_LISTS EMBED_FILES identifiers)
        file(SIZE "${file}" size)
        set(symbol "moonsift_embedded_${identifier}")

        string(APPEND header_text
            "extern \"C\" const char ${symbol}[];\n"
            "inline const char* const ${identifier} = ${symbol};\n"
            "constexpr int ${identifier}Size = ${size};\n\n")
        string(APPEND table_text "    \"${identifier}\",\n")
        string(APPEND assembly_text
            "    .globl MOONSIFT_SYMBOL(${symbol})\n"
            "#if defined(__APPLE__)\n    .private_extern MOONSIFT_SYMBOL(${symbol})\n"
            "#elif !defined(_WIN32)\n    .hidden ${symbol}\n    .type ${symbol}, @object\n#endif\n"
            "    .balign 16\n"
            "MOONSIFT_SYMBOL(${symbol}):\n"
            "    .incbin \"${file}\"\n"
            "    .byte 0\n")
        math(EXPR count "${count} + 1")
    endforeach()

    string(APPEND header_text
        "inline const char* const namedResourceList[] = {\n${table_text}};\n"
        "constexpr int namedResourceListSize = ${count};\n\n"
        "// The bytes and size of an embedded file by its identifier, or null.\n"
        "inline const char* getNamedResource(const char* name, int& size)\n{\n"
        "    const char* const data[] = {\n")
    foreach(identifier IN LISTS identifiers)
        string(APPEND header_text "        ${identifier},\n")
    endforeach()
    string(APPEND header_text "    };\n    const int sizes[] = {\n")
    foreach(identifier IN LISTS identifiers)
        string(APPEND header_text "        ${identifier}Size,\n")
    endforeach()
    string(APPEND header_text
        "    };\n"
        "    for (int i = 0; i < namedResourceListSize; ++i)\n"
        "        if (std::strcmp(namedResourceList[i], name) == 0)\n"
        "        {\n            size = sizes[i];\n            return data[i];\n        }\n"
        "    size = 0;\n    return nullptr;\n}\n} // namespace BinaryData\n")
    string(APPEND assembly_text
        "#if defined(__linux__) && defined(__ELF__)\n    .section .note.GNU-stack,\"\",@progbits\n#endif\n")

    # Written through a copy so that an unchanged set of files does not touch them and rebuild everything.
    file(WRITE "${header}.new" "${header_text}")
    file(WRITE "${assembly}.new" "${assembly_text}")
    configure_file("${header}.new" "${header}" COPYONLY)
    configure_file("${assembly}.new" "${assembly}" COPYONLY)

    add_library(${target} STATIC "${assembly}")
    # The assembler's dependency scan does not see .incbin: rebuild when a picture changes. The header holds
    # each file's size, read here: configure again when one changes.
    set_source_files_properties("${assembly}" PROPERTIES OBJECT_DEPENDS "${EMBED_FILES}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${EMBED_FILES})
    target_include_directories(${target} PUBLIC "${out_dir}")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON LINKER_LANGUAGE C)
endfunction()
