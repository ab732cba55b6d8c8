# A folder of web files compiled into Qt resources at build time. The file list is read on every
# build (the folder is produced by another target), and the generated source is replaced only
# when its content changes, so an unchanged page costs no recompilation.
function(velmora_resurse_pagina tinta)
  cmake_parse_arguments(A "" "DOSAR;NUME;PREFIX;IESIRE" "" ${ARGN})
  add_custom_target(${tinta}
    COMMAND ${CMAKE_COMMAND} -DDOSAR=${A_DOSAR} -DNUME=${A_NUME} -DPREFIX=${A_PREFIX}
      -DIESIRE=${A_IESIRE} -DRCC=$<TARGET_FILE:Qt6::rcc> -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/genereaza_qrc.cmake
    BYPRODUCTS ${A_IESIRE}
    COMMENT "Resursele paginii din ${A_DOSAR}"
    VERBATIM)
endfunction()
