# cmake -DEMULATOR=... -DCONVERTER=EXE -DREFERENCE=EXE -DSCENES=FOLDER -DWORK=FOLDER -P
# Converts every scene in SCENES with CONVERTER (run through EMULATOR) and with REFERENCE,
# each copied into a fresh program folder of its own so that each writes its own default
# files, and fails unless every pair of pages is the same bytes.
if(NOT REFERENCE OR NOT EXISTS "${REFERENCE}")
  message(FATAL_ERROR "No Linux converter to compare with at \"${REFERENCE}\": build it, or "
                      "leave VELMORA_REFERENCE_CONVERTER empty so that the build makes one")
endif()

file(REMOVE_RECURSE "${WORK}")
file(GLOB scenes LIST_DIRECTORIES false RELATIVE "${SCENES}" "${SCENES}/*")
list(SORT scenes)

# Runs the converter EXE, with the command prefix in the list named by RUNNER, in FOLDER.
function(convert_all side exe runner)
  set(folder "${WORK}/${side}")
  file(MAKE_DIRECTORY "${folder}/program" "${folder}/scenes")
  get_filename_component(name "${exe}" NAME)
  file(COPY "${exe}" DESTINATION "${folder}/program")
  foreach(scene IN LISTS scenes)
    file(COPY "${SCENES}/${scene}" DESTINATION "${folder}/scenes")
  endforeach()
  execute_process(COMMAND ${${runner}} "${folder}/program/${name}" ${scenes}
                  WORKING_DIRECTORY "${folder}/scenes"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${side} converter failed (${status}):\n${errors}")
  endif()
endfunction()

set(native "")
convert_all(windows "${CONVERTER}" EMULATOR)
convert_all(linux "${REFERENCE}" native)

set(differing "")
foreach(scene IN LISTS scenes)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                  "${WORK}/windows/scenes/${scene}.html" "${WORK}/linux/scenes/${scene}.html"
                  RESULT_VARIABLE different)
  if(different)
    list(APPEND differing "${scene}")
  endif()
endforeach()
list(LENGTH scenes count)
if(differing)
  message(FATAL_ERROR "Pages that differ from the Linux build's: ${differing}")
endif()
message(STATUS "${count} pages are byte for byte the Linux build's: ${scenes}")
