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

# zeph_resource_file(NAME SOURCE OUTPUT): a target writing the container of SOURCE to OUTPUT.
function(zeph_resource_file name source output)
  get_filename_component(src ${source} ABSOLUTE)
  add_custom_command(OUTPUT ${output}
    COMMAND zrs_writer ${src} ${output}
    DEPENDS zrs_writer ${src}
    COMMENT "Resource file ${output}")
  add_custom_target(${name} DEPENDS ${output})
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
