# Build helpers shared by every folder.
#
# tolm_library(NAME DIR [EXCLUDE subdir...] [DEPS lib...] [PACKAGES pkg-config-module...])
#   One static library from every .cpp under DIR (recursively), except the listed
#   sub-folders, which are libraries of their own. Headers are included by their path
#   from the top of the tree ("foundation/List.h"). An empty folder makes no target,
#   so a layout folder becomes a library as soon as it holds code.
find_package(PkgConfig REQUIRED)

function(tolm_library NAME DIR)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS;PACKAGES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/${DIR}/*.cpp" "${CMAKE_SOURCE_DIR}/${DIR}/*.c")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${DIR}/${ex}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${NAME} STATIC ${sources})
  set_property(GLOBAL APPEND PROPERTY TOLM_ALL_LIBRARIES ${NAME})
  target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  foreach(pkg IN LISTS ARG_PACKAGES)
    string(MAKE_C_IDENTIFIER "${pkg}" var)
    pkg_check_modules(PKG_${var} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${NAME} PUBLIC PkgConfig::PKG_${var})
  endforeach()
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep})
      target_link_libraries(${NAME} PUBLIC ${dep})
    endif()
  endforeach()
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
  add_test(NAME ${LABEL} COMMAND ${exe} --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(${LABEL} PROPERTIES LABELS ${LABEL}
    ENVIRONMENT "TOLM_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOLM_BINARY_DIR=${CMAKE_BINARY_DIR};TOLM_DISPLAY=headless")
endfunction()

# tolm_link_all(TARGET)
#   Links every Tolm library into a program. The libraries call each other both ways
#   in places (the tree and layout, the script engine and its bridge), so they are
#   linked as one group that the linker rescans.
function(tolm_link_all TARGET)
  get_property(libs GLOBAL PROPERTY TOLM_ALL_LIBRARIES)
  target_include_directories(${TARGET} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  if(libs)
    list(JOIN libs "," joined)
    target_link_libraries(${TARGET} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>")
  endif()
endfunction()
