# Each library takes every source below its folders, so adding a module is adding its file pair.
function(zeph_glob_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# A library compiled once for both of its forms: NAME_objects (position-independent) feeds the
# shared library the system loads and NAME_core, the static library the tests and tools link to
# reach internals. Usage requirements go on NAME_objects; NAME_core passes them on.
function(zeph_shared_objects name)
  add_library(${name}_objects OBJECT ${ARGN})
  add_library(${name}_core STATIC)
  target_link_libraries(${name}_core PUBLIC ${name}_objects)
endfunction()

# A shared library's link fails on an undefined reference, except under clang's sanitizers: their
# runtime links only into programs, which lend it to the libraries they load.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (ZEPH_SANITIZE OR ZEPH_FUZZ))
  set(ZEPH_NO_UNDEFINED "")
else()
  set(ZEPH_NO_UNDEFINED -Wl,--no-undefined)
endif()
