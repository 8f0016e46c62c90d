# zeph_own_resources(TARGET SOURCE): the library carries the container of SOURCE as its own
# string table (LoadStringW on its module handle reads it).
function(zeph_own_resources target source)
  get_filename_component(src ${source} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND zrs_writer ${src} ${out} --c-source
    DEPENDS zrs_writer ${src}
    COMMENT "Own resources of ${target}")
  target_sources(${target} PRIVATE ${out})
endfunction()

# zeph_resource_file(NAME SOURCE OUTPUT [INCLUDE DIRS...] [DEPENDS FILES...]): a target writing
# the container of SOURCE to OUTPUT; the files it names are looked for beside SOURCE, then in the
# INCLUDE folders; DEPENDS lists the files it reads (dialog sources, pictures).
function(zeph_resource_file name source output)
  cmake_parse_arguments(R "" "" "INCLUDE;DEPENDS" ${ARGN})
  get_filename_component(src ${source} ABSOLUTE)
  set(includes)
  foreach(dir IN LISTS R_INCLUDE)
    list(APPEND includes --include ${dir})
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND zrs_writer ${src} ${output} ${includes}
    DEPENDS zrs_writer ${src} ${R_DEPENDS}
    COMMENT "Resource file ${output}")
  add_custom_target(${name} DEPENDS ${output})
endfunction()

# zeph_art(NAME TABLE OUTDIR): a target drawing the placeholder pictures of TABLE into OUTDIR;
# ${NAME}_STAMP names the file that stands for them (a resource file depends on it).
function(zeph_art name table outdir)
  get_filename_component(src ${table} ABSOLUTE)
  set(stamp ${outdir}/art.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND zrs_art ${src} ${outdir}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS zrs_art ${src}
    COMMENT "Placeholder art of ${table}")
  add_custom_target(${name} DEPENDS ${stamp})
  set(${name}_STAMP ${stamp} PARENT_SCOPE)
endfunction()

# zeph_model_files(NAME DESCRIPTION OUTDIR OUTPUTS...): a target writing the model files and
# string libraries of DESCRIPTION into OUTDIR.
function(zeph_model_files name description outdir)
  get_filename_component(src ${description} ABSOLUTE)
  set(outs)
  foreach(out IN LISTS ARGN)
    list(APPEND outs ${outdir}/${out})
  endforeach()
  add_custom_command(OUTPUT ${outs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND ddd_compiler ${src} ${outdir}
    DEPENDS ddd_compiler ${src}
    COMMENT "Model files of ${description}")
  add_custom_target(${name} DEPENDS ${outs})
endfunction()
