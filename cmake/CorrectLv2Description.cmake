# Run as a script after JUCE's helper has written the LV2 description (dsp.ttl) into the built bundle:
#   cmake -DTTL=<bundle>/dsp.ttl -DINTEGERS=<id,...> -DTOGGLES=<id,...> -P CorrectLv2Description.cmake
#
# JUCE 7.0.5 describes every parameter as a continuous float. Told that a parameter moves in steps, it
# would list its scale points at normalised values on a range in plain units, so the plug-in tells it
# nothing and this step gives each stepped parameter its true type instead: whole numbers as atom:Int
# with lv2:integer, switches as atom:Bool with lv2:toggled. Hosts differ in which of the two they read
# (Ardour takes the range's type, jalv the port property); the range, the default and the URIs stay
# as JUCE wrote them. The framework reads a host's value of any numeric atom type.
cmake_minimum_required(VERSION 3.22)

if(NOT EXISTS "${TTL}")
    message(FATAL_ERROR "No LV2 description at '${TTL}'")
endif()
file(READ "${TTL}" description)

function(moonsift_retype id range property)
    set(head "plug:${id}\n\ta lv2:Parameter ;\n\trdfs:label \"[^\"\n]*\" ;\n\t")
    if(description MATCHES "(${head})rdfs:range ${range} ;\n\tlv2:portProperty ${property} ;\n")
        return() # corrected already: the helper did not run since
    endif()
    if(NOT description MATCHES "(${head})rdfs:range atom:Float ;\n")
        message(FATAL_ERROR "The LV2 description has no float parameter '${id}' in the form this step "
                            "corrects; JUCE's helper writes another form now.")
    endif()
    set(found "${CMAKE_MATCH_0}")
    string(REPLACE "rdfs:range atom:Float ;\n" "rdfs:range ${range} ;\n\tlv2:portProperty ${property} ;\n"
           corrected "${found}")
    string(REPLACE "${found}" "${corrected}" description "${description}")
    set(description "${description}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" INTEGERS "${INTEGERS}")
string(REPLACE "," ";" TOGGLES "${TOGGLES}")
foreach(id IN LISTS INTEGERS)
    moonsift_retype("${id}" atom:Int lv2:integer)
endforeach()
foreach(id IN LISTS TOGGLES)
    moonsift_retype("${id}" atom:Bool lv2:toggled)
endforeach()

file(WRITE "${TTL}" "${description}")
