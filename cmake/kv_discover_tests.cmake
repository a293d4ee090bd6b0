# Registers the tests of one test binary with ctest when ctest starts (read
# through the folder's TEST_INCLUDE_FILES, see kv_test in kivw.cmake): asks
# the binary for its tests (--kv_list_tests of tests/support/test_main.cpp)
# and adds one ctest test per GoogleTest test, named
#   <folder>_<source file>.<suite>.<test>   (shell_frame_e2e_test.FrameE2eTest.Login)
# so that `ctest -R shell_frame_e2e_test` still picks a file's tests. Each
# runs alone in a process of its own, in a working folder of its own.
# A binary that cannot list its tests gives a failing test <target>.listing
# (the listing is tried again on the next ctest run).

function(kv_discover_tests)
  cmake_parse_arguments(D "" "CMAKE;EXE;TARGET;PREFIX;OUT;WORKDIR;TIMEOUT" "ENV" ${ARGN})
  execute_process(COMMAND ${D_CMAKE} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
                          ${D_EXE} --kv_list_tests
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
  list(REMOVE_ITEM D_ENV "")
  set(script "")
  if(NOT rc EQUAL 0)
    # Never passes; shows what the listing said.
    string(APPEND script "add_test([==[${D_TARGET}.listing]==] [==[${D_CMAKE}]==] -E echo [==[${rc} ${err}]==])\n"
      "set_tests_properties([==[${D_TARGET}.listing]==] PROPERTIES WILL_FAIL TRUE)\n"
      "file(REMOVE [==[${D_OUT}]==])\n")
  else()
    # The road tests (the program against the simulator) take seconds each:
    # ctest starts them first, so that no long test is left for the end of a
    # run without cost data (a fresh clone).
    set(cost "")
    if(D_TARGET MATCHES "_road_")
      set(cost " COST 20")
    endif()
    string(REPLACE "\n" ";" lines "${out}")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^([^\t]+)\t([^\t]+)$")
        continue()
      endif()
      set(full "${CMAKE_MATCH_2}")
      get_filename_component(stem "${CMAKE_MATCH_1}" NAME_WE)
      set(name "${D_PREFIX}_${stem}.${full}")
      string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" dir "${name}")
      string(APPEND script "add_test([==[${name}]==] [==[${D_EXE}]==] [==[--gtest_filter=${full}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${D_TIMEOUT}"
        " ENVIRONMENT [==[${D_ENV};KIVW_TEST_WORKDIR=${D_WORKDIR}/${dir}]==]"
        " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]${cost})\n")
      if(full MATCHES "(^|[./])DISABLED_")
        string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
      endif()
    endforeach()
  endif()
  file(WRITE "${D_OUT}" "${script}")
endfunction()
