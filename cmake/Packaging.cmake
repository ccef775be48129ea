# Install layout and packages.
#
# The settings file lives beside the program, so the program gets a folder of its own:
# /opt/vitalcaster on Linux, with /usr/bin/vitalcaster linking to it (the program finds its
# settings through /proc/self/exe, which resolves the link), and the top folder of the .zip on
# Windows. `cmake --install build` installs into / unless CMAKE_INSTALL_PREFIX says otherwise.
#
# Packages (cpack, driven by tools/package):
#   Linux:   vitalcaster_<version>_amd64.deb      the program, the systemd units, a sample
#            vitalcaster-gtk_<version>_amd64.deb  the settings window module (needs GTK 3)
#   Windows: vitalcaster-<version>-win64.zip      vitalcaster.exe, a sample settings file, the
#                                                 README and the Task Scheduler command

set(CPACK_PACKAGE_NAME vitalcaster)
set(CPACK_PACKAGE_VENDOR "Vitalcaster")
set(CPACK_PACKAGE_CONTACT "Vitalcaster maintainers <vitalcaster@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Reports CPU load and volume usage to a syslog server, one UDP datagram per report")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_SOURCE_DIR}/dist")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS vitalcaster RUNTIME DESTINATION . COMPONENT vitalcaster)
  install(FILES packaging/vitalcaster.ini.sample packaging/vitalcaster-task.cmd README.md
          DESTINATION . COMPONENT vitalcaster)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "vitalcaster-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX / CACHE PATH "Install prefix" FORCE)
  endif()
  set(VC_OPT_DIR opt/vitalcaster)
  install(TARGETS vitalcaster RUNTIME DESTINATION ${VC_OPT_DIR} COMPONENT vitalcaster)
  install(FILES packaging/vitalcaster.ini.sample README.md
          DESTINATION ${VC_OPT_DIR} COMPONENT vitalcaster)
  install(FILES packaging/vitalcaster.service packaging/vitalcaster.timer
          DESTINATION usr/lib/systemd/system COMPONENT vitalcaster)
  # The command link, made in the build tree and installed as a link.
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/packaging")
  file(CREATE_LINK /${VC_OPT_DIR}/vitalcaster "${CMAKE_BINARY_DIR}/packaging/vitalcaster" SYMBOLIC)
  install(FILES "${CMAKE_BINARY_DIR}/packaging/vitalcaster" DESTINATION usr/bin
          COMPONENT vitalcaster)
  set(CPACK_COMPONENTS_ALL vitalcaster)
  if(TARGET vitalcaster-gtk)
    install(TARGETS vitalcaster-gtk LIBRARY DESTINATION ${VC_OPT_DIR} COMPONENT gtk)
    list(APPEND CPACK_COMPONENTS_ALL gtk)
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION admin)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_VITALCASTER_PACKAGE_NAME vitalcaster)
  set(CPACK_COMPONENT_VITALCASTER_DESCRIPTION
      "The batch program: `vitalcaster run` sends one report and exits; vitalcaster.timer (not enabled) runs it every minute.")
  set(CPACK_DEBIAN_GTK_PACKAGE_NAME vitalcaster-gtk)
  set(CPACK_DEBIAN_GTK_PACKAGE_DEPENDS "vitalcaster (= ${PROJECT_VERSION}), libgtk-3-0")
  set(CPACK_COMPONENT_GTK_DESCRIPTION
      "The settings window of `vitalcaster` without arguments, a GTK 3 module.")
endif()

include(cmake/WatchPackaging.cmake)  # the third package, vitalcaster-watch
include(CPack)
