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

# kv_folder_tests(LIBS <targets...> [SUPPORT <files...>])
# Every *_test.cpp of the calling folder becomes its own test binary, with the
# folder's *_fixture.cpp files and the SUPPORT files (paths below tests/, for
# example support/app_fixture.cpp: one QApplication for a GUI test binary).
function(kv_folder_tests)
  cmake_parse_arguments(KF "" "" "LIBS;SUPPORT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp)
  foreach(f ${KF_SUPPORT})
    list(APPEND support ${CMAKE_SOURCE_DIR}/tests/${f})
  endforeach()
  set(libs)
  foreach(dep ${KF_LIBS})
    if(TARGET ${dep} OR dep MATCHES "::")
      list(APPEND libs ${dep})
    endif()
  endforeach()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  foreach(t ${tests})
    get_filename_component(stem ${t} NAME_WE)
    kv_test(${prefix}_${stem} SOURCES ${t} ${support} LIBS ${libs})
  endforeach()
endfunction()
