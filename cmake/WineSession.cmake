# A cross build's tests run under Wine, each through the emulator in the build's own prefix
# (cmake/wine.sh). Wine takes seconds to start and to stop, so one wineserver serves every
# test of a run: a setup test starts it and Wine's services, and a cleanup test stops them
# once every test that needs them is done, whatever their results, so that a run leaves no
# wineserver behind. velmora_under_wine holds the test properties of a test run under Wine
# (nothing where no Wine runs).
set(velmora_under_wine "")
if(CMAKE_CROSSCOMPILING AND VELMORA_WINE)
  add_test(NAME Wine.SessionStarts COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start)
  add_test(NAME Wine.SessionStops COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
  set_tests_properties(Wine.SessionStarts PROPERTIES FIXTURES_SETUP velmora_wine LABELS windows)
  set_tests_properties(Wine.SessionStops PROPERTIES FIXTURES_CLEANUP velmora_wine LABELS windows)
  set(velmora_under_wine FIXTURES_REQUIRED velmora_wine)
endif()
