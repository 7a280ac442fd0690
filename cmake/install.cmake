# Installation: the two programs, their manual pages, the README and an
# example MORVEK.CFG under the documentation directory, and with the prefix
# /usr the files of the system. The Debian package (debian/, built by
# scripts/build-package) installs the same files through this.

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

# The copyright and the changelog of the Debian package (a native package:
# changelog.gz), in every install. The changelog's version is the package's,
# the one zentravo prints.
set(fbb_changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
if(GZIP_PROGRAM AND NOT WIN32)
  set(fbb_changelog_gz ${PROJECT_BINARY_DIR}/doc/changelog.gz)
  add_custom_command(OUTPUT ${fbb_changelog_gz}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
                     COMMAND ${GZIP_PROGRAM} -9 -n -c ${fbb_changelog} > ${fbb_changelog_gz}
                     DEPENDS ${fbb_changelog}
                     COMMENT "Compressing the changelog"
                     VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${fbb_changelog_gz})
  set(fbb_changelog ${fbb_changelog_gz})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/debian/copyright
              ${fbb_changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/MORVEK.CFG DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# A system of its own, as the Debian package makes it: the system-wide
# configuration for the layout of the BBS's Debian package, the folder of
# the reports, and the systemd units of the daily report and the monthly
# list (installed, not enabled). They name /usr/bin and the BBS's folders,
# so they come only with the prefix /usr (the Debian package, or cmake
# --install --prefix /usr); an install elsewhere keeps the configuration
# beside the program. The package's build puts the units where its
# debhelper looks for them (FBB_SYSTEMD_UNIT_DIR, see debian/rules).
set(FBB_SYSTEMD_UNIT_DIR /usr/lib/systemd/system CACHE PATH
    "Folder of the systemd units in an install under /usr")
set(fbb_system_sources ${PROJECT_SOURCE_DIR}/packaging)
set(fbb_report_dir /var/lib/fbb-tools)
set(fbb_units morvek-daily.service morvek-daily.timer zentravo-monthly.service
    zentravo-monthly.timer)
list(TRANSFORM fbb_units PREPEND "${fbb_system_sources}/" OUTPUT_VARIABLE fbb_unit_files)
if(NOT WIN32 AND NOT MORVEK_SYSTEM_CONFIG_DIR STREQUAL "")
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(INSTALL DESTINATION \"${MORVEK_SYSTEM_CONFIG_DIR}\" TYPE FILE
           FILES \"${fbb_system_sources}/morvek.cfg\")
      file(INSTALL DESTINATION \"${FBB_SYSTEMD_UNIT_DIR}\" TYPE FILE
           FILES ${fbb_unit_files})
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${fbb_report_dir}\")
    endif()")
endif()

# Checks of the above: the manual pages render without warnings, the
# install tree holds exactly the expected files; the Debian package, built
# as scripts/build-package builds it, holds them too, with its maintainer
# scripts and units, and passes lintian; installed on this machine, it
# lives through an upgrade, a removal and a purge (only when
# FBB_TOOLS_SYSTEM_TESTS=1 asks for it, as root).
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
      # The package is built once into the build tree, for the tests after it.
      set(fbb_package_dir ${PROJECT_BINARY_DIR}/debian-package)
      add_test(NAME install.debian_package_build
               COMMAND sh -c "rm -rf \"$1\" && \"$2\" \"$1\"" sh ${fbb_package_dir}
                       ${PROJECT_SOURCE_DIR}/scripts/build-package)
      set_tests_properties(install.debian_package_build PROPERTIES
                           FIXTURES_SETUP debian_package TIMEOUT 900)
      add_test(NAME install.debian_package
               COMMAND sh ${fbb_install_tests}/check_package.sh ${fbb_package_dir}
                       ${fbb_install_tests}/installed-files.txt
                       ${fbb_install_tests}/system-files.txt)
      add_test(NAME install.debian_package_lintian
               COMMAND sh ${fbb_install_tests}/check_lintian.sh ${fbb_package_dir}
                       $<TARGET_FILE:zentravo>)
      # The package installed on this machine and run as the sysop would.
      add_test(NAME install.package_on_this_machine
               COMMAND sh ${fbb_install_tests}/check_package_install.sh
                       ${PROJECT_SOURCE_DIR}/scripts/build-package ${fbb_package_dir}
                       ${PROJECT_SOURCE_DIR}/examples/bbs/log/fbblog26.51
                       ${PROJECT_SOURCE_DIR}/examples/bbs/statis.dat)
      set_tests_properties(install.debian_package install.debian_package_lintian
                           install.package_on_this_machine PROPERTIES
                           FIXTURES_REQUIRED debian_package)
      set_tests_properties(install.package_on_this_machine PROPERTIES SKIP_RETURN_CODE 77
                           TIMEOUT 1800)
    endif()
  endif()
endif()
