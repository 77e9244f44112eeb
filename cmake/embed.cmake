# Links a file built at build time into a target byte for byte with the assembler's .incbin,
# between the symbols <name>_begin and <name>_end, so no built copy is ever committed. The
# object is rebuilt whenever the file changes.
function(orvik_embed_file target name file)
  set(asm "${CMAKE_BINARY_DIR}/generated/embed/${name}.S")
  file(CONFIGURE OUTPUT "${asm}" CONTENT
"  .section .rodata
  .globl ${name}_begin
  .globl ${name}_end
  .balign 16
${name}_begin:
  .incbin \"${file}\"
${name}_end:
  .section .note.GNU-stack,\"\",@progbits
")
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${asm}")
endfunction()
