# The pages of the scene corpus, written without options, byte for byte as they have been.
add_test(NAME Pages.WithoutOptionsThePagesKeepTheirBytes
  COMMAND ${CMAKE_COMMAND} -DCONVERTER=$<TARGET_FILE:velmora-convert>
          -DSCENES=${PROJECT_SOURCE_DIR}/fuzz/corpus/scene
          -DSAMPLE=${PROJECT_SOURCE_DIR}/shell/velmora.pov
          -DDIGESTS=${CMAKE_CURRENT_SOURCE_DIR}/corpus_pages.sha256
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/unchanged_pages
          -P ${CMAKE_CURRENT_SOURCE_DIR}/unchanged_pages.cmake)
set_tests_properties(Pages.WithoutOptionsThePagesKeepTheirBytes PROPERTIES TIMEOUT 60)
