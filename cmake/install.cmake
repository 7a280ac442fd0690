# Installation and packaging: the two programs, their manual pages, the
# README and an example MORVEK.CFG under the documentation directory, and a
# Debian package of the same files (cpack -G DEB in the build directory).

include(GNUInstallDirs)

# The package is called fbb-tools (a Debian name has no underscores); its
# documentation directory follows it, unless set by hand.
set(fbb_package_name fbb-tools)
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${fbb_package_name}")
  GNUInstallDirs_get_absolute_install_dir(CMAKE_INSTALL_FULL_DOCDIR CMAKE_INSTALL_DOCDIR DOCDIR)
endif()

foreach(program morvek zentravo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Manual pages, compressed as Debian wants them when gzip is at hand.
set(fbb_man_sources ${PROJECT_SOURCE_DIR}/man/morvek.1 ${PROJECT_SOURCE_DIR}/man/zentravo.1)
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM AND NOT WIN32)
  set(fbb_man_pages "")
  foreach(source ${fbb_man_sources})
    get_filename_component(page ${source} NAME)
    set(copy ${PROJECT_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${copy}.gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                       COMMAND ${GZIP_PROGRAM} -9 -n -f ${copy}
                       DEPENDS ${source}
                       COMMENT "Compressing manual page ${page}"
                       VERBATIM)
    list(APPEND fbb_man_pages ${copy}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${fbb_man_pages})
else()
  set(fbb_man_pages ${fbb_man_sources})
endif()
install(FILES ${fbb_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/MORVEK.CFG DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package.
set(CPACK_PACKAGE_NAME ${fbb_package_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "fbb-tools")
set(CPACK_PACKAGE_CONTACT "fbb-tools maintainers <root@localhost>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "log analyser and connection extractor for an FBB packet-radio BBS")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
morvek reads the BBS's weekly activity logs and writes a daily or weekly
report of the traffic per station and port, per-station logs, and messages
for the BBS to send. zentravo lists a month of the BBS's connection records
(STATIS.DAT) as a table.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_PROGRAM)
  # The C and C++ run-time libraries the programs link against.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/out/")
include(CPack)

# Checks of the above: the manual pages render without warnings, the
# install tree and the package hold exactly the expected files.
if(BUILD_TESTING AND UNIX)
  set(fbb_install_tests ${PROJECT_SOURCE_DIR}/tests/install)
  find_program(GROFF_PROGRAM groff)
  if(GROFF_PROGRAM)
    add_test(NAME install.man_pages_render
             COMMAND sh ${fbb_install_tests}/check_man_pages.sh ${GROFF_PROGRAM}
                     ${fbb_man_sources})
  endif()
  if(TARGET morvek)
    add_test(NAME install.example_configuration
             COMMAND sh ${fbb_install_tests}/check_example_config.sh $<TARGET_FILE:morvek>
                     ${PROJECT_SOURCE_DIR}/doc/MORVEK.CFG)
  endif()
  if(GZIP_PROGRAM AND TARGET morvek AND TARGET zentravo)
    add_test(NAME install.files
             COMMAND sh ${fbb_install_tests}/check_install.sh ${CMAKE_COMMAND}
                     ${PROJECT_BINARY_DIR} ${fbb_install_tests}/installed-files.txt)
    find_program(DPKG_DEB_PROGRAM dpkg-deb)
    if(DPKG_DEB_PROGRAM)
      add_test(NAME install.debian_package
               COMMAND sh ${fbb_install_tests}/check_package.sh ${CMAKE_CPACK_COMMAND}
                       ${PROJECT_BINARY_DIR} ${fbb_install_tests}/installed-files.txt)
      # Both run the build tree's install script, which writes its
      # manifest into the build tree.
      set_tests_properties(install.files install.debian_package
                           PROPERTIES RESOURCE_LOCK install_tree)
    endif()
  endif()
endif()
