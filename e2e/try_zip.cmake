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
