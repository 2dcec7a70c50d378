# cmake -DCONVERTER=EXE -DSCENES=FOLDER -DSAMPLE=SCENE -DDIGESTS=FILE -DWORK=FOLDER -P
# Converts every scene in SCENES and the sample scene SAMPLE with CONVERTER, run from a fresh
# program folder of its own, without options, and fails unless each page has the SHA-256
# that DIGESTS gives it: pages written without the site's options keep their bytes.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/program" "${WORK}/scenes")
file(COPY "${CONVERTER}" DESTINATION "${WORK}/program")
get_filename_component(name "${CONVERTER}" NAME)
file(GLOB scenes LIST_DIRECTORIES false RELATIVE "${SCENES}" "${SCENES}/*")
file(COPY ${SAMPLE} DESTINATION "${WORK}/scenes")
get_filename_component(sample "${SAMPLE}" NAME)
list(APPEND scenes ${sample})
list(SORT scenes)
foreach(scene IN LISTS scenes)
  if(NOT scene STREQUAL sample)
    file(COPY "${SCENES}/${scene}" DESTINATION "${WORK}/scenes")
  endif()
endforeach()
execute_process(COMMAND "${WORK}/program/${name}" ${scenes}
                WORKING_DIRECTORY "${WORK}/scenes"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the converter failed (${status}):\n${errors}")
endif()

set(written "")
foreach(scene IN LISTS scenes)
  file(SHA256 "${WORK}/scenes/${scene}.html" digest)
  string(APPEND written "${digest}  ${scene}.html\n")
endforeach()
file(READ "${DIGESTS}" expected)
if(NOT written STREQUAL expected)
  file(WRITE "${WORK}/written.sha256" "${written}")
  message(FATAL_ERROR "The pages differ from ${DIGESTS}: see ${WORK}/written.sha256")
endif()
message(STATUS "${scenes}: every page as before")
