# A release converter built with what its own runs counted: GCC lays out its hot loops, inlines
# and predicts branches by the counts instead of by guesses, and the highlighter takes about
# 8 % less processor time. The build makes the converter a first time, counting (in a build
# folder of its own, profile-training/), converts generated scenes with it, and then compiles
# the converter's code with the counts. Code the scenes never reach is compiled as it would be
# without them.
#
# velmora_profile_guided(TARGET...) is called on the targets of the converter's code: in the
# training build they count, in a guided build they use the counts.

set(VELMORA_PROFILE_COUNTS "" CACHE PATH
    "Internal: the training build writes its counts into this folder")
mark_as_advanced(VELMORA_PROFILE_COUNTS)

set(velmora_profile_guided_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release"
   AND NOT CMAKE_CROSSCOMPILING AND NOT VELMORA_SANITIZE AND NOT VELMORA_SANITIZE_THREADS
   AND NOT VELMORA_BUILD_FUZZERS AND NOT VELMORA_PROFILE_COUNTS)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(Python3_Interpreter_FOUND)
    set(velmora_profile_guided_default ON)
  endif()
endif()
option(VELMORA_PROFILE_GUIDED
       "Build the converter's code with the counts of its own runs on generated scenes (GCC)"
       ${velmora_profile_guided_default})
if(VELMORA_PROFILE_GUIDED AND VELMORA_PROFILE_COUNTS)
  message(FATAL_ERROR "VELMORA_PROFILE_GUIDED and VELMORA_PROFILE_COUNTS exclude each other")
endif()

# The counts are kept by the object file's path inside its build folder, which is the same in
# the training build and the guided one.
set(velmora_profile_path_options -fprofile-prefix-path=${CMAKE_BINARY_DIR})

if(VELMORA_PROFILE_COUNTS)
  # The training build: the converter counts, from every thread at once, and a run of it on
  # the training scenes leaves the counts in VELMORA_PROFILE_COUNTS.
  function(velmora_profile_guided)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -fprofile-generate=${VELMORA_PROFILE_COUNTS}
                             ${velmora_profile_path_options} -fprofile-update=prefer-atomic)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE -fprofile-generate)
      endif()
    endforeach()
  endfunction()

  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(velmora_trained ${VELMORA_PROFILE_COUNTS}/trained)
  add_custom_command(
    OUTPUT ${velmora_trained}
    COMMAND ${CMAKE_COMMAND} -DCONVERTER=$<TARGET_FILE:velmora-convert>
            -DCOUNTS=${VELMORA_PROFILE_COUNTS} -DPYTHON=${Python3_EXECUTABLE}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSCENES=${CMAKE_BINARY_DIR}/scenes
            -P ${PROJECT_SOURCE_DIR}/cmake/ProfileTraining.cmake
    DEPENDS velmora-convert ${PROJECT_SOURCE_DIR}/cmake/ProfileTraining.cmake
            ${PROJECT_SOURCE_DIR}/bench/generate_scene.py
    COMMENT "Converting the training scenes with the counting converter"
    VERBATIM)
  add_custom_target(velmora_training DEPENDS ${velmora_trained})
elseif(VELMORA_PROFILE_GUIDED)
  # The guided build: the training build is brought up to date, and run, before any of the
  # converter's code is compiled.
  include(ExternalProject)
  set(velmora_counts ${CMAKE_BINARY_DIR}/profile-counts)
  ExternalProject_Add(velmora_profile
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/profile-training
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_CACHE_ARGS
      -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
      -DCMAKE_CXX_FLAGS:STRING=${CMAKE_CXX_FLAGS}
      -DCMAKE_BUILD_TYPE:STRING=Release
      -DVELMORA_BUILD_TESTS:BOOL=OFF
      -DVELMORA_BUILD_WINDOW:BOOL=OFF
      -DVELMORA_PROFILE_GUIDED:BOOL=OFF
      -DVELMORA_PROFILE_COUNTS:PATH=${velmora_counts}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target velmora_training
    INSTALL_COMMAND ""
    # Its own build decides what is out of date: a source changed, the converter again.
    BUILD_ALWAYS ON)

  function(velmora_profile_guided)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -fprofile-use=${velmora_counts}
                             ${velmora_profile_path_options} -fprofile-partial-training
                             -Wno-missing-profile)
      add_dependencies(${target} velmora_profile)
    endforeach()
  endfunction()
else()
  function(velmora_profile_guided)
  endfunction()
endif()
