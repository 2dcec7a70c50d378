# The training run of a profile-guided build (cmake/ProfileGuided.cmake): the counting
# converter CONVERTER converts scenes like those it is used on, and leaves its counts in
# COUNTS. Scenes of each shape that matters for speed, generated under SCENES by PYTHON with
# SOURCE_DIR's bench/generate_scene.py: hand-written text, a mesh, a list of vertices; the
# sample scene and the fuzzing corpus's scenes for the other encodings and line ends. Each is
# converted alone, then all of them as a site.

# Counts of an earlier converter would be added to.
file(REMOVE_RECURSE ${COUNTS})
file(REMOVE_RECURSE ${SCENES})
file(MAKE_DIRECTORY ${SCENES}/scenes)

function(generate kind lines)
  execute_process(
    COMMAND ${PYTHON} ${SOURCE_DIR}/bench/generate_scene.py ${SCENES}/scenes/${kind}.pov
            --kind ${kind} --lines ${lines}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()
generate(handwritten 100000)
generate(mesh 100000)
generate(vertices 50000)
file(GLOB corpus ${SOURCE_DIR}/fuzz/corpus/scene/*)
file(COPY ${SOURCE_DIR}/shell/velmora.pov ${corpus} DESTINATION ${SCENES}/scenes)

# A run's report is shown only when it fails.
function(convert)
  execute_process(COMMAND ${CONVERTER} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE report
                  ERROR_VARIABLE report)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " arguments)
    message(FATAL_ERROR "velmora-convert ${arguments}: ${status}\n${report}")
  endif()
endfunction()

file(GLOB scenes ${SCENES}/scenes/*)
foreach(scene IN LISTS scenes)
  convert(--output=${SCENES}/page.html ${scene})
endforeach()
convert(--site=${SCENES}/site ${SCENES}/scenes)

file(REMOVE_RECURSE ${SCENES})
file(TOUCH ${COUNTS}/trained)
