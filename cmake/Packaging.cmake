# The Windows package, made by `cpack` in the build folder: quorvale-decrypt-VERSION-windows-x64.zip
# (one flat folder: both programs, a read-me, the licences, and with the window how to rebuild it
# against another Qt); it holds what this build made: without the window (QD_BUILD_GUI=OFF) only
# the command line. The Linux packages are built the Debian way from packaging/debian
# (tools/packaging/build_debs.sh) and as a static archive (tools/packaging/build_tarball.sh).

set(CPACK_PACKAGE_NAME quorvale-decrypt)
set(CPACK_PACKAGE_VENDOR "Tervane Ltd")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "restore files encrypted by the Quorvale ransomware")
set(CPACK_PACKAGE_DESCRIPTION
  "Quorvale XORs every byte of a file with an 8-byte key and appends .zonk to
its name. Tervane Decrypter for Quorvale learns the key from an encrypted file
and its original, from the key's text, or from the encrypted files themselves,
and writes each decrypted file next to its encrypted one, checking it against
what its type must begin with. Nothing stands under an output name before it is
complete, and encrypted files are kept unless asked otherwise.
.
decrypt_Quorvale is the window (drop an encrypted file and its original onto
its launcher); quorvale-decrypt is the command line, for servers, file shares
and scripts.")
set(CPACK_PACKAGE_CONTACT "Tervane Ltd <mara.lindqvist@tervane.example>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x64)
  # Unpacking with Explorer already makes a folder of the archive's name.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

  # Windows users open these in Notepad: CR LF line ends.
  set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${packaging_dir}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${packaging_dir}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${packaging_dir}/README.txt ${packaging_dir}/LICENSE.txt DESTINATION .)

  # Both programs are linked with -static: the C++ runtime (GCC, with its runtime library
  # exception) and mingw-w64's C runtime and winpthreads (whose notices must travel with binaries).
  foreach(runtime IN ITEMS gcc-mingw-w64-base mingw-w64-x86-64-dev)
    set(notice /usr/share/doc/${runtime}/copyright)
    if(NOT EXISTS ${notice})
      message(FATAL_ERROR "${notice} is missing: the package needs the licence of the ${runtime} runtime")
    endif()
    install(FILES ${notice} DESTINATION licenses/mingw-w64 RENAME ${runtime}.txt)
  endforeach()

  if(QD_BUILD_GUI)
    # The window links Qt statically: its licences, and (LGPL) how to relink against another Qt.
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
    set(QD_QT_PREFIX "" CACHE PATH "The Qt installation the window is built with (default: from Qt6_DIR)")
    set(qt_prefix ${QD_QT_PREFIX})
    if(NOT qt_prefix)
      get_filename_component(qt_prefix ${Qt6_DIR}/../../.. ABSOLUTE)
    endif()
    if(NOT IS_DIRECTORY ${qt_prefix}/LICENSES)
      message(FATAL_ERROR "${qt_prefix}/LICENSES is missing: the package must carry Qt's licence texts "
                          "(give the Qt prefix as -DQD_QT_PREFIX=...)")
    endif()
    install(DIRECTORY ${qt_prefix}/LICENSES/ DESTINATION licenses/Qt)

    set(QD_QT_VERSION ${Qt6_VERSION})
    # tools/windows/build-qt.sh names its prefix after the Debian source version it was built from.
    get_filename_component(qt_prefix_name ${qt_prefix} NAME)
    if(qt_prefix_name MATCHES "^qt-(.+)-mingw64-[0-9a-f]+$")
      set(QD_QT_SOURCE ${CMAKE_MATCH_1})
    else()
      set(QD_QT_SOURCE "not recorded: built outside tools/windows/build-qt.sh")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/REBUILDING.txt ${packaging_dir}/REBUILDING.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${packaging_dir}/REBUILDING.txt DESTINATION .)
  endif()
endif()

include(CPack)
