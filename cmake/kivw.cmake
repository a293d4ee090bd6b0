# Helpers for the folder CMakeLists.txt files.

# kv_test(<name> SOURCES <files...> LIBS <targets...> [GUI])
# One GoogleTest binary, registered with ctest as one test. GUI tests run on
# Qt's offscreen platform; every test runs with its own binary folder as the
# working directory so fixtures never collide.
function(kv_test name)
  cmake_parse_arguments(KT "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KT_SOURCES})
  target_link_libraries(${name} PRIVATE ${KT_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen"
          "KIVW_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
          "KIVW_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
          "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# kv_folder_library(<target> [STATIC|SHARED] DEPS <targets...>)
# One library from every .cpp of the calling folder (and its subfolders when
# RECURSE is given). New files join without editing the folder's CMakeLists.
function(kv_folder_library target)
  cmake_parse_arguments(KL "SHARED;RECURSE" "" "DEPS" ${ARGN})
  if(KL_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    # A folder whose first sources have not landed yet still gives a target.
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  if(KL_SHARED)
    add_library(${target} SHARED ${srcs})
  else()
    add_library(${target} STATIC ${srcs})
  endif()
  foreach(dep ${KL_DEPS})
    if(TARGET ${dep} OR dep MATCHES "::")
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

# The test support code of tests/support (and the fixtures other folders
# share) is compiled once, into the libraries of tests/support/CMakeLists.txt;
# a SUPPORT file (path below tests/) names its library here. A file not in
# this list is compiled into the folder's fixture library instead.
set(KV_TEST_SUPPORT_LIBS
  support/app_fixture.cpp=kv_test_app
  support/key_file_builder.cpp=kv_test_files
  support/sample_market.cpp=kv_test_market
  data/stock_table_fixture.cpp=kv_test_market
  net/net_fixture.cpp=kv_test_net)

# kv_test_support_lib(<out-var> <file below tests/>)
# The support library that holds a file, or "" when no library does.
function(kv_test_support_lib out file)
  set(lib "")
  foreach(pair ${KV_TEST_SUPPORT_LIBS})
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 f)
    if(f STREQUAL file)
      list(GET kv 1 lib)
    endif()
  endforeach()
  set(${out} "${lib}" PARENT_SCOPE)
endfunction()

# kv_folder_tests(LIBS <targets...> [SUPPORT <files...>])
# Every *_test.cpp of the calling folder becomes its own test binary, linked
# with the folder's *_fixture.cpp files (compiled once, into the folder's
# fixture library) and with the support libraries of the SUPPORT files (paths
# below tests/, for example support/app_fixture.cpp: one QApplication for a
# GUI test binary).
function(kv_folder_tests)
  cmake_parse_arguments(KF "" "" "LIBS;SUPPORT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB fixtures CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp)
  set(libs)
  foreach(dep ${KF_LIBS})
    if(TARGET ${dep} OR dep MATCHES "::")
      list(APPEND libs ${dep})
    endif()
  endforeach()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  # The support files: their libraries, or (not in a library) the folder's own.
  set(support_libs)
  set(own)
  foreach(f ${fixtures})
    file(RELATIVE_PATH frel ${CMAKE_SOURCE_DIR}/tests ${f})
    kv_test_support_lib(lib ${frel})
    if(lib)
      list(APPEND support_libs ${lib})
    else()
      list(APPEND own ${f})
    endif()
  endforeach()
  foreach(f ${KF_SUPPORT})
    kv_test_support_lib(lib ${f})
    if(lib)
      list(APPEND support_libs ${lib})
    else()
      list(APPEND own ${CMAKE_SOURCE_DIR}/tests/${f})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES support_libs)
  if(own)
    list(REMOVE_DUPLICATES own)
    add_library(${prefix}_fixtures OBJECT ${own})
    target_link_libraries(${prefix}_fixtures PUBLIC ${libs} GTest::gtest GTest::gmock)
    list(PREPEND support_libs ${prefix}_fixtures)
  endif()
  foreach(t ${tests})
    get_filename_component(stem ${t} NAME_WE)
    kv_test(${prefix}_${stem} SOURCES ${t} LIBS ${support_libs} ${libs})
  endforeach()
endfunction()
