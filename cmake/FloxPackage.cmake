# The Debian package: the programs, man pages made from their --help by help2man at build
# time, the bundled machine, the desktop entry with its polkit action, the docs, and the
# copyright file and changelog every Debian package carries.
# Included at the end of the top-level list, once every program target exists.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
include(GNUInstallDirs)

set(flox_programs flox)
if(TARGET flox-gui)
  list(APPEND flox_programs flox-gui)
endif()
# Built by its own front end when the tree has one.
if(TARGET flox-service)
  list(APPEND flox_programs flox-service)
endif()
if(TARGET flox-machine)
  list(APPEND flox_programs flox-machine)
endif()

set(man_pages)
foreach(program IN LISTS flox_programs)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
  # help2man runs the program itself; --no-discard-stderr keeps what it says there.
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${HELP2MAN} --no-info --no-discard-stderr --section=1 --version-string=${PROJECT_VERSION}
            "--name=field firmware update tool for Varnex QX211 SATA drives" --output=${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1 $<TARGET_FILE:${program}>
    COMMAND ${GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1
    DEPENDS ${program}
    COMMENT "Man page of ${program} from its --help"
    VERBATIM)
  list(APPEND man_pages ${page})
endforeach()
add_custom_target(flox_man_pages ALL DEPENDS ${man_pages})

# The changelog of a package with a Debian revision is changelog.Debian.gz, compressed
# without a time stamp so that two builds of one tree give the same package.
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "The package's changelog"
  VERBATIM)
add_custom_target(flox_changelog ALL DEPENDS ${changelog})

install(TARGETS ${flox_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES machines/demo.json DESTINATION ${CMAKE_INSTALL_DATADIR}/flox/machines)
install(FILES README.md docs/linux.md docs/terminal.md docs/desktop.md docs/simulated-machine.md docs/fleet.md
              docs/run-report.schema.json packaging/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET flox-gui)
  install(FILES packaging/flox-gui.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The picture of icon resource 128 is 256 x 256 pixels.
  install(FILES frontends/qt/resources/icon-128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
          RENAME flox-gui.png)
  install(FILES packaging/org.flox.flox-gui.policy DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME flox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "field firmware update tool for Varnex QX211 SATA SSDs")
# Lines of the long description stay within 80 columns, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "flox and flox-gui write the built-in firmware into the supported Varnex QX211\nSATA drives, check their SMART health and log one line per drive into\n/var/log/flox; a JSON report and the exit code tell scripts the outcome.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first packaging of this version; the revision makes it a package with its own
# changelog.Debian.gz (the release number moves when only the packaging changes).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(FLOX_PACKAGE_MAINTAINER "FLOX maintainers <flox-maintainers@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FLOX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS pkexec)
# Purging the package removes the log folder /var/log/flox that the programs make.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
