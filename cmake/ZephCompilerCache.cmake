# ccache as the compiler launcher when it is installed. Paths under the source tree are hashed
# relative to it, and the working folder is left out, so a clone at another path finds the same
# entries; the sloppiness lets precompiled headers be cached too. Depend mode takes the headers
# from the compiler's own dependency file, so a miss costs one compile, not a preprocessing more.
find_program(ZEPH_CCACHE ccache)
if(ZEPH_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(zeph_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${ZEPH_CACHE_BASE} CCACHE_NOHASHDIR=true CCACHE_DEPEND=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${ZEPH_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${zeph_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${zeph_launcher})
endif()
