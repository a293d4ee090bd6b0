# Registers the tests of one test binary with ctest when ctest starts (read
# through the folder's TEST_INCLUDE_FILES, see kv_test in kivw.cmake): asks
# the binary for its tests (--kv_list_tests of tests/support/test_main.cpp)
# and adds one ctest test per GoogleTest test, named
#   <folder>_<source file>.<suite>.<test>   (shell_frame_e2e_test.FrameE2eTest.Login)
# so that `ctest -R shell_frame_e2e_test` still picks a file's tests. Each
# runs alone in a process of its own, in a working folder of its own.
# A binary that cannot list its tests gives a failing test <target>.listing
# (the listing is tried again on the next ctest run).
#
# A second list, OUT_GROUPS, is read instead when ctest starts with
# KIVW_TEST_GROUPS=1 (scripts/test, the CI run): one ctest test per source
# file, <folder>_<source file>, running that file's tests one after the other
# in one process. Most tests take a few milliseconds and the start of a
# sanitized test process about a fifth of a second, so a full run spends half
# the processor time. A failing test is named by GoogleTest's "[  FAILED  ]"
# lines in the group's output. The road tests (the program against the
# simulator, seconds each) stay one process a test in both lists, so that
# they spread over the cores.

# ctest reads this file in script mode, with no project policies set.
cmake_policy(VERSION 3.25)

function(kv_discover_tests)
  cmake_parse_arguments(D "" "CMAKE;EXE;TARGET;PREFIX;OUT;OUT_GROUPS;WORKDIR;TIMEOUT" "ENV" ${ARGN})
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
    set(groups "${script}")
  else()
    # The road tests (the program against the simulator) take seconds each:
    # ctest starts them first, so that no long test is left for the end of a
    # run without cost data (a fresh clone).
    set(cost "")
    if(D_TARGET MATCHES "_road_")
      set(cost " COST 20")
    endif()
    set(groups "")
    set(stems "")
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
      elseif(cost)
        string(APPEND groups "add_test([==[${name}]==] [==[${D_EXE}]==] [==[--gtest_filter=${full}]==])\n"
          "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${D_TIMEOUT}"
          " ENVIRONMENT [==[${D_ENV};KIVW_TEST_WORKDIR=${D_WORKDIR}/${dir}]==]"
          " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]${cost})\n")
      else()
        if(NOT stem IN_LIST stems)
          list(APPEND stems "${stem}")
          set(filter_${stem} "")
          set(count_${stem} 0)
        endif()
        string(APPEND filter_${stem} ":${full}")
        math(EXPR count_${stem} "${count_${stem}} + 1")
      endif()
    endforeach()
    # A group's tests run one after another: its time limit is theirs
    # together. No skip expression here: one skipped test would mark the
    # whole group skipped and hide a failure beside it.
    foreach(stem IN LISTS stems)
      set(name "${D_PREFIX}_${stem}")
      string(SUBSTRING "${filter_${stem}}" 1 -1 filter)
      string(APPEND groups "add_test([==[${name}]==] [==[${D_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT 1200"
        " ENVIRONMENT [==[${D_ENV};KIVW_TEST_WORKDIR=${D_WORKDIR}/${name}]==] COST ${count_${stem}})\n")
    endforeach()
  endif()
  file(WRITE "${D_OUT}" "${script}")
  file(WRITE "${D_OUT_GROUPS}" "${groups}")
endfunction()
