# cmake -DEMULATOR=... -DZIP=FILE -DWORK=FOLDER -P
# Unpacks the ZIP into a fresh folder and converts the sample scene there with the program
# it holds, as a user would: the ZIP holds exactly what its README lists, and the program
# finds its default files beside it and writes nothing but the page.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(ARCHIVE_EXTRACT INPUT "${ZIP}" DESTINATION "${WORK}")
# The archive holds one folder named like itself.
get_filename_component(zipName "${ZIP}" NAME)
string(REGEX REPLACE "\\.zip$" "" top "${zipName}")
set(folder "${WORK}/${top}")

function(expect_entries what)
  file(GLOB entries RELATIVE "${folder}" "${folder}/*")
  list(SORT entries)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT entries STREQUAL expected)
    message(FATAL_ERROR "${what}: ${entries}\nexpected: ${expected}")
  endif()
endfunction()

set(shipped README.txt keywords.txt operators.txt velmora.exe velmora-convert.exe velmora.css
            velmora-site.css velmora.pov)
expect_entries("The ZIP holds" ${shipped})

# Its text files end their lines as Windows' own programs do, CR LF, and no line without.
foreach(text README.txt keywords.txt operators.txt velmora.css velmora.pov)
  # As hexadecimal byte pairs, since a text read drops the CRs.
  file(READ "${folder}/${text}" bytes HEX)
  if(NOT bytes MATCHES "0d0a$" OR bytes MATCHES "^(..)*([^0].|0[^d])0a" OR bytes MATCHES "^0a")
    message(FATAL_ERROR "${text} has lines that do not end in CR LF")
  endif()
endforeach()
# The README's title is underlined to its length and names the oldest Windows it runs on.
file(STRINGS "${folder}/README.txt" readme LIMIT_COUNT 2)
list(GET readme 0 title)
list(GET readme 1 underline)
string(LENGTH "${title}" title_length)
string(REPEAT "=" ${title_length} expected_underline)
if(NOT underline STREQUAL expected_underline)
  message(FATAL_ERROR "The README's title '${title}' is underlined '${underline}'")
endif()
file(READ "${folder}/README.txt" readme)
if(NOT readme MATCHES "64-bit Windows [A-Za-z0-9.]+ or later")
  message(FATAL_ERROR "The README does not say which Windows versions it runs on")
endif()
execute_process(COMMAND ${EMULATOR} velmora-convert.exe velmora.pov
                WORKING_DIRECTORY "${folder}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "velmora-convert.exe velmora.pov ended with ${status}:\n${errors}")
endif()
expect_entries("After the conversion the folder holds" ${shipped} velmora.pov.html)
file(READ "${folder}/velmora.pov.html" page)
foreach(part "<link rel=\"stylesheet\" href=\"velmora.css\" type=\"text/css\">"
             "<strong class=\"POVkeyword\">")
  string(FIND "${page}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The page lacks ${part}")
  endif()
endforeach()
message(STATUS "The unpacked ZIP converted velmora.pov")
