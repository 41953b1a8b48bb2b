# Build helpers shared by every folder.
#
# Layers. Each library declares the libraries it uses (DEPS, followed transitively) and the
# system packages it calls (PACKAGES). Its sources see only the folders of those libraries:
# every library gets an include root of its own in the build folder, holding links to its
# own folder and to those of what it declared, so "#include "browser/X.h"" in net/ does not
# build. Libraries that call each other both ways (the document's tree, style, layout and
# controller) name one GROUP and see each other. tools/check-layers.py, run by the tests,
# lists every include that crosses into a folder not declared, and every system library
# header included outside the libraries that declare its package.
#
# tolm_library(NAME DIR [EXCLUDE subdir...] [GROUP name] [DEPS lib-or-group...] [PACKAGES module...])
#   One static library from every .cpp under DIR (recursively), except the listed sub-folders,
#   which are libraries of their own. Headers are included by their path from the top of the
#   tree ("foundation/List.h"). An empty folder makes no target yet, but its declaration holds,
#   so a layout folder becomes a library as soon as it holds code.
# tolm_group_order(GROUP part...)
#   The parts of a group from the lowest up: they still see each other, but the check lists an
#   include that reaches a part above its own (one known and waiting for a seam is written in
#   tools/layer-crossings.txt).
# tolm_layer(NAME DIR [DEPS ...])
#   The same declaration for a folder that is not a library (tools/): its programs take the
#   include root with tolm_use_layer(TARGET NAME).
# tolm_finish_layers()
#   After every declaration: makes the include roots, links each library to what it declared
#   and writes the declarations for the check (layers.txt in the build folder).
find_package(PkgConfig REQUIRED)

function(tolm_layer NAME DIR)
  cmake_parse_arguments(ARG "" "GROUP" "EXCLUDE;DEPS;PACKAGES" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TOLM_LAYERS ${NAME})
  set_property(GLOBAL PROPERTY TOLM_LAYER_${NAME}_DIR ${DIR})
  set_property(GLOBAL PROPERTY TOLM_LAYER_${NAME}_DEPS ${ARG_DEPS})
  set_property(GLOBAL PROPERTY TOLM_LAYER_${NAME}_PACKAGES ${ARG_PACKAGES})
  set_property(GLOBAL PROPERTY TOLM_LAYER_${NAME}_EXCLUDE ${ARG_EXCLUDE})
  if(ARG_GROUP)
    set_property(GLOBAL APPEND PROPERTY TOLM_GROUP_${ARG_GROUP} ${NAME})
    set_property(GLOBAL PROPERTY TOLM_LAYER_${NAME}_GROUP ${ARG_GROUP})
  endif()
endfunction()

function(tolm_group_order GROUP)
  list(JOIN ARGN " " parts)
  set_property(GLOBAL APPEND PROPERTY TOLM_GROUP_ORDERS "${GROUP} ${parts}")
endfunction()

function(tolm_library NAME DIR)
  cmake_parse_arguments(ARG "" "GROUP" "EXCLUDE;DEPS;PACKAGES" ${ARGN})
  tolm_layer(${NAME} ${DIR} ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/${DIR}/*.cpp" "${CMAKE_SOURCE_DIR}/${DIR}/*.c")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${DIR}/${ex}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${NAME} STATIC ${sources})
  if(TOLM_UNITY_LIBRARIES)
    set_target_properties(${NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOLM_UNITY_BATCH_SIZE})
    target_compile_options(${NAME} PRIVATE -Wno-subobject-linkage)
  endif()
  set_property(GLOBAL APPEND PROPERTY TOLM_ALL_LIBRARIES ${NAME})
  target_include_directories(${NAME} PUBLIC ${CMAKE_BINARY_DIR}/layers/${NAME} ${CMAKE_BINARY_DIR}/generated)
  tolm_precompile_std(${NAME})
  foreach(pkg IN LISTS ARG_PACKAGES)
    string(MAKE_C_IDENTIFIER "${pkg}" var)
    pkg_check_modules(PKG_${var} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${NAME} PUBLIC PkgConfig::PKG_${var})
  endforeach()
endfunction()

# The declared libraries a name stands for: a group's members, or the library itself.
function(tolm_expand_layer NAME OUT)
  get_property(members GLOBAL PROPERTY TOLM_GROUP_${NAME})
  if(members)
    set(${OUT} ${members} PARENT_SCOPE)
  else()
    set(${OUT} ${NAME} PARENT_SCOPE)
  endif()
endfunction()

# Everything a layer may use: its group and what it declared, followed transitively.
function(tolm_layer_closure NAME OUT)
  set(done "")
  set(todo ${NAME})
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST done)
      continue()
    endif()
    list(APPEND done ${current})
    get_property(group GLOBAL PROPERTY TOLM_LAYER_${current}_GROUP)
    get_property(deps GLOBAL PROPERTY TOLM_LAYER_${current}_DEPS)
    if(group)
      list(APPEND deps ${group})
    endif()
    foreach(dep IN LISTS deps)
      get_property(known GLOBAL PROPERTY TOLM_LAYER_${dep}_DIR SET)
      get_property(isgroup GLOBAL PROPERTY TOLM_GROUP_${dep} SET)
      if(NOT known AND NOT isgroup)
        message(FATAL_ERROR "${current} depends on ${dep}, which is no declared library or group")
      endif()
      tolm_expand_layer(${dep} expanded)
      list(APPEND todo ${expanded})
    endforeach()
  endwhile()
  set(${OUT} ${done} PARENT_SCOPE)
endfunction()

function(tolm_finish_layers)
  get_property(layers GLOBAL PROPERTY TOLM_LAYERS)
  set(table "# name\tfolder\texcluded sub-folders\tfolders it may include\tpackages it may include\n")
  foreach(name IN LISTS layers)
    tolm_layer_closure(${name} closure)
    set(root ${CMAKE_BINARY_DIR}/layers/${name})
    file(REMOVE_RECURSE ${root})
    set(dirs "")
    set(packages "")
    foreach(used IN LISTS closure)
      get_property(dir GLOBAL PROPERTY TOLM_LAYER_${used}_DIR)
      get_property(pkgs GLOBAL PROPERTY TOLM_LAYER_${used}_PACKAGES)
      list(APPEND dirs ${dir})
      if(used STREQUAL name)
        list(APPEND packages ${pkgs})
      endif()
      if(TARGET ${name} AND TARGET ${used} AND NOT used STREQUAL name)
        target_link_libraries(${name} PUBLIC ${used})
      endif()
    endforeach()
    # One link per folder; a folder inside another that is linked (media/objects in media)
    # comes with it.
    foreach(dir IN LISTS dirs)
      set(covered FALSE)
      foreach(other IN LISTS dirs)
        string(FIND "${dir}" "${other}/" at)
        if(at EQUAL 0)
          set(covered TRUE)
        endif()
      endforeach()
      if(NOT covered)
        get_filename_component(parent ${root}/${dir} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
      endif()
    endforeach()
    get_property(dir GLOBAL PROPERTY TOLM_LAYER_${name}_DIR)
    get_property(excluded GLOBAL PROPERTY TOLM_LAYER_${name}_EXCLUDE)
    list(JOIN excluded " " excluded)
    list(JOIN dirs " " dirs)
    list(JOIN packages " " packages)
    string(APPEND table "${name}\t${dir}\t${excluded}\t${dirs}\t${packages}\n")
  endforeach()
  get_property(orders GLOBAL PROPERTY TOLM_GROUP_ORDERS)
  foreach(order IN LISTS orders)
    string(APPEND table "#order\t${order}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${table}")
endfunction()

# tolm_soname(OUT NAME HINTS...)
#   The file name the loader knows the system library libNAME.so by (its SONAME), for a library
#   the program loads while it runs instead of linking.
function(tolm_soname OUT NAME)
  find_library(TOLM_${NAME}_LINK_FILE ${NAME} HINTS ${ARGN} REQUIRED)
  execute_process(COMMAND readelf -d ${TOLM_${NAME}_LINK_FILE} OUTPUT_VARIABLE dynamic)
  if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[([^\n]*)\\]")
    message(FATAL_ERROR "${TOLM_${NAME}_LINK_FILE} names no SONAME")
  endif()
  set(${OUT} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# tolm_use_layer(TARGET LAYER)
#   A program that is not a library sees what a declared layer sees.
function(tolm_use_layer TARGET LAYER)
  target_include_directories(${TARGET} PRIVATE ${CMAKE_BINARY_DIR}/layers/${LAYER} ${CMAKE_BINARY_DIR}/generated)
endfunction()

# tolm_precompile_std(TARGET)
#   The standard headers nearly every source includes, parsed once per target instead of
#   once per source.
function(tolm_precompile_std TARGET)
  if(TOLM_PRECOMPILED_HEADERS)
    target_precompile_headers(${TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/StdHeaders.h)
  endif()
endfunction()

# tolm_test_folder(LABEL)
#   tests/LABEL/*.cpp become one GoogleTest program, run by CTest under the label
#   LABEL (so `ctest -L tree` runs the document tree's tests). It links every
#   Tolm library that exists and the fakes of tests/fakes/.
function(tolm_test_folder LABEL)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${LABEL}/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(exe tests_${LABEL})
  add_executable(${exe} ${sources})
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  if(TARGET tolm_fakes)
    target_link_libraries(${exe} PRIVATE tolm_fakes)
  endif()
  tolm_link_all(${exe})
  target_link_libraries(${exe} PRIVATE GTest::gmock GTest::gtest GTest::gtest_main)
  tolm_precompile_tests(${exe})
  # Test sources are compiled several to a unit: most of a test source's cost is GoogleTest's
  # templates and the headers it shares with its neighbours. So helpers at file scope (in
  # unnamed namespaces too) must have names of their own within a test folder, or live in the
  # folder's support header. The test code itself is optimised less: the code under test is not.
  if(TOLM_UNITY_TESTS)
    set_target_properties(${exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOLM_UNITY_TEST_BATCH_SIZE})
    # A fixture in an unnamed namespace is fine in a unit made of several sources.
    target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_options(${exe} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  # Under the sanitizers, optimising the instrumented test code took twice as long as compiling
  # it, and the undefined-behaviour checks made it half as long again: the checks are on the
  # code under test, which keeps both and its -O1. The test code keeps the address checks.
  target_compile_options(${exe} PRIVATE $<$<CONFIG:Sanitize>:-O0 -fno-sanitize=undefined>)
  set(environment "TOLM_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOLM_BINARY_DIR=${CMAKE_BINARY_DIR};TOLM_DISPLAY=headless;TOLM_KEYCHAIN=file")
  # Reproducers of hangs and crashes on bad input (test suites named BadInput...) run as a test
  # of their own with a time limit (generous: sanitizer builds on two busy cores are slow), so that
  # a regression fails instead of blocking the run.
  if(sources MATCHES "/BadInput[^/]*\\.cpp")
    add_test(NAME ${LABEL} COMMAND ${exe} --gtest_brief=1 --gtest_filter=-BadInput*
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    add_test(NAME ${LABEL}-bad-input COMMAND ${exe} --gtest_brief=1 --gtest_filter=BadInput*
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(${LABEL}-bad-input PROPERTIES LABELS ${LABEL} TIMEOUT 900 ENVIRONMENT "${environment}")
  else()
    add_test(NAME ${LABEL} COMMAND ${exe} --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  endif()
  set_tests_properties(${LABEL} PROPERTIES LABELS ${LABEL} ENVIRONMENT "${environment}")
endfunction()

# tolm_precompile_tests(TARGET)
#   A test program parses GoogleTest, GoogleMock and the standard headers once. Not with the
#   test sources compiled several to a unit: each unit parses them once already, and there are
#   hardly more units than programs.
function(tolm_precompile_tests TARGET)
  if(TOLM_PRECOMPILED_HEADERS AND NOT TOLM_UNITY_TESTS)
    target_precompile_headers(${TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/TestHeaders.h)
  endif()
endfunction()

# tolm_link_all(TARGET [WITHOUT_OBJECT_KINDS])
#   Links every Tolm library into a program. The libraries call each other both ways
#   in places (the tree and layout, the script engine and its bridge), so they are
#   linked as one group that the linker rescans. The program's own include path is set
#   by its caller (tolm_use_layer, or the whole tree for tests). A program (not a library)
#   also gets the object that installs the media's object kinds and picture store in the
#   document at its start, unless it shows no pages (WITHOUT_OBJECT_KINDS).
function(tolm_link_all TARGET)
  cmake_parse_arguments(ARG "WITHOUT_OBJECT_KINDS" "" "" ${ARGN})
  get_property(libs GLOBAL PROPERTY TOLM_ALL_LIBRARIES)
  if(libs)
    list(JOIN libs "," joined)
    target_link_libraries(${TARGET} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>")
  endif()
  get_target_property(type ${TARGET} TYPE)
  # The desktop module the platform loads while the program runs.
  if(TARGET tolm-desktop)
    add_dependencies(${TARGET} tolm-desktop)
  endif()
  if(type STREQUAL "EXECUTABLE" AND NOT ARG_WITHOUT_OBJECT_KINDS AND TARGET objects_start)
    target_sources(${TARGET} PRIVATE $<TARGET_OBJECTS:objects_start>)
  endif()
endfunction()
