# Where `cmake --install` and the packages put things. On Linux the usual tree under the prefix
# (/usr in the .deb); on Windows one flat folder, as the .zip is unpacked and run from.
include(GNUInstallDirs)

if(WIN32)
  set(QD_INSTALL_BINDIR .)
else()
  set(QD_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  find_program(QD_GZIP gzip REQUIRED)
endif()

# Installs the roff manual page SOURCE gzipped into man1 (Linux only). `-n` keeps name and time
# out of the archive, so the same page always packs to the same bytes.
function(qd_install_man_page source)
  if(WIN32)
    return()
  endif()
  # The page names the version: it is made from its template (NAME.1.in) into this build folder.
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${name})
  configure_file(${source} ${page} @ONLY)
  set(packed ${page}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh ${QD_GZIP} ${page} ${packed}
    DEPENDS ${page} VERBATIM)
  add_custom_target(man_${name} ALL DEPENDS ${packed})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
