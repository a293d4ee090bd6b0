# Helpers for the folder CMakeLists.txt files.

# kv_test(<name> SOURCES <files...> LIBS <targets...> [PREFIX <folder prefix>])
# One GoogleTest binary. Each of its tests is a ctest test of its own, named
# <prefix>_<source file>.<suite>.<test> and run alone in a process of its own
# (see cmake/kv_discover_tests.cmake: the tests are listed when ctest starts,
# so a new test needs no CMake run), in a fresh working folder of its own, so
# fixtures never collide. GUI tests run on Qt's offscreen platform. More
# environment for one binary's tests: the target property KV_TEST_ENV.
function(kv_test name)
  cmake_parse_arguments(KT "GUI" "PREFIX" "SOURCES;LIBS" ${ARGN})
  if(NOT KT_PREFIX)
    set(KT_PREFIX ${name})
  endif()
  add_executable(${name} ${KT_SOURCES})
  target_link_libraries(${name} PRIVATE ${KT_LIBS} kv_test_main GTest::gtest GTest::gmock Threads::Threads)
  # Test binaries are large and each test is a process of its own: a
  # position-dependent binary starts without relocating millions of pointers.
  target_link_options(${name} PRIVATE -no-pie)
  kv_use_test_pch(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(env "QT_QPA_PLATFORM=offscreen"
          "KIVW_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
          "KIVW_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
          "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  set(exe "$<TARGET_FILE:${name}>")
  set(list "${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake")
  set(groups "${CMAKE_CURRENT_BINARY_DIR}/${name}_groups.cmake")
  set(discover "${CMAKE_CURRENT_BINARY_DIR}/${name}_discover.cmake")
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${discover}" CONTENT
"include([==[${CMAKE_SOURCE_DIR}/cmake/kv_discover_tests.cmake]==])
kv_discover_tests(CMAKE [==[${CMAKE_COMMAND}]==] EXE [==[${exe}]==] TARGET ${name} PREFIX ${KT_PREFIX} OUT [==[${list}]==]
  OUT_GROUPS [==[${groups}]==] WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}/work]==] TIMEOUT 300
  ENV [==[${env};$<TARGET_PROPERTY:${name},KV_TEST_ENV>]==])
")
  # The list is made when the binary is linked (in parallel with the rest of
  # the build), and again by ctest only when it is older than the binary.
  add_custom_command(TARGET ${name} POST_BUILD COMMAND ${CMAKE_COMMAND} -P "${discover}" VERBATIM)
  file(GENERATE OUTPUT "${include}" CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${list}]==] OR NOT [==[${list}]==] IS_NEWER_THAN [==[${exe}]==] OR
     NOT [==[${list}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${discover}]==])
  endif()
  if(\"\$ENV{KIVW_TEST_GROUPS}\" STREQUAL \"1\" AND EXISTS [==[${groups}]==])
    include([==[${groups}]==])
  else()
    include([==[${list}]==])
  endif()
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# kv_use_test_pch(<target>): a test binary or test support library reuses
# the tests' precompiled header (KIVW_PCH, tests/support/CMakeLists.txt).
function(kv_use_test_pch target)
  if(KIVW_PCH AND TARGET kv_test_pch)
    target_compile_options(${target} PRIVATE -fPIC)
    target_precompile_headers(${target} REUSE_FROM kv_test_pch)
    # Its headers are found where it was made (the compiler cache reads
    # them when it runs the preprocessor), in binaries without Qt too.
    foreach(qt Core Gui Widgets Test)
      target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::${qt},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
  endif()
endfunction()

# The headers of the precompiled headers (KIVW_PCH): the standard library's
# and Qt's that most files of the program and of the tests include.
set(KV_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <ctime>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread>
  <vector> <QApplication> <QComboBox> <QImage> <QKeyEvent> <QLineEdit> <QMouseEvent> <QPainter>
  <QTimer> <QWidget>)

# kv_make_pch(<name> <headers...>): an object library holding nothing but a
# precompiled header of KV_PCH_HEADERS and the headers given. No time stamp
# in it, so the compiler cache can tell it by its contents.
function(kv_make_pch name)
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  target_precompile_headers(${name} PRIVATE ${KV_PCH_HEADERS} ${ARGN})
endfunction()

# kv_make_qt_pch(<name>): the precompiled header of the program's Qt folders.
function(kv_make_qt_pch name)
  kv_make_pch(${name} <QFile> <QMdiSubWindow>)
  target_link_libraries(${name} PRIVATE Qt6::Widgets)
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
  # A folder that draws reuses the Qt folders' precompiled header.
  if(KIVW_PCH AND TARGET kv_qt_pch AND ("platform_gui" IN_LIST KL_DEPS OR "Qt6::Widgets" IN_LIST KL_DEPS))
    target_precompile_headers(${target} REUSE_FROM kv_qt_pch)
  endif()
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

# kv_note_test_target(<binary> <test files...>): remembers in the folder
# which binary holds each file (read by kv_test_target).
function(kv_note_test_target binary)
  foreach(t ${ARGN})
    get_filename_component(stem ${t} NAME_WE)
    set_property(DIRECTORY PROPERTY KV_TEST_TARGET_${stem} ${binary})
  endforeach()
endfunction()

# kv_folder_tests(LIBS <targets...> [SUPPORT <files...>])
# The *_test.cpp files of the calling folder become one test binary,
# <folder>_tests, linked with the folder's *_fixture.cpp files (compiled
# once, into the folder's fixture library) and with the support libraries of
# the SUPPORT files (paths below tests/, for example support/app_fixture.cpp:
# one QApplication for a GUI test binary). A file that makes an application
# object or a test environment of its own (a QGuiApplication for its whole
# run, its own main) gets a binary of its own, <folder>_<file>, without the
# shared QApplication; the files of the road fixture (its desktop-sized
# application) share one, <folder>_road_tests. kv_test_target tells which binary holds a file.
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
    kv_use_test_pch(${prefix}_fixtures)
    list(PREPEND support_libs ${prefix}_fixtures)
  endif()
  set(grouped)
  set(alone)
  set(road)
  foreach(t ${tests})
    file(STRINGS ${t} own REGEX "int main[ ]*\\(|AddGlobalTestEnvironment|Q(Core|Gui)?Application +[A-Za-z_]+ *\\(|road_fixture\\.h")
    if(own MATCHES "road_fixture\\.h" AND NOT own MATCHES "main|Environment|Application +[A-Za-z_]")
      list(APPEND road ${t})
    elseif(own)
      list(APPEND alone ${t})
    else()
      list(APPEND grouped ${t})
    endif()
  endforeach()
  if(grouped)
    kv_test(${prefix}_tests PREFIX ${prefix} SOURCES ${grouped} LIBS ${support_libs} ${libs})
  endif()
  kv_note_test_target(${prefix}_tests ${grouped})
  # A file with an application of its own does without the shared one.
  set(alone_libs ${support_libs})
  list(REMOVE_ITEM alone_libs kv_test_app)
  foreach(t ${alone})
    get_filename_component(stem ${t} NAME_WE)
    kv_test(${prefix}_${stem} PREFIX ${prefix} SOURCES ${t} LIBS ${alone_libs} ${libs})
    set_property(DIRECTORY PROPERTY KV_TEST_TARGET_${stem} ${prefix}_${stem})
  endforeach()
  # The road tests share one binary: the road fixture makes its own
  # desktop-sized application, the same for all of them.
  if(road)
    kv_test(${prefix}_road_tests PREFIX ${prefix} SOURCES ${road} LIBS ${alone_libs} ${libs})
  endif()
  kv_note_test_target(${prefix}_road_tests ${road})
endfunction()

# kv_test_target(<out-var> <file name without .cpp>)
# The test binary that holds a test file of the calling folder (after its
# kv_folder_tests), or "" when there is no such file: for the dependencies,
# definitions and KV_TEST_ENV entries of one file's tests.
function(kv_test_target out stem)
  get_property(t DIRECTORY PROPERTY KV_TEST_TARGET_${stem})
  set(${out} "${t}" PARENT_SCOPE)
endfunction()
