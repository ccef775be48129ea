# Install layout and packages.
#
# The settings file lives beside the program, so the program gets a folder of its own:
# /opt/vitalcaster on Linux, with /usr/bin/vitalcaster linking to it (the program finds its
# settings through /proc/self/exe, which resolves the link), and Program Files\Vitalcaster on
# Windows. `cmake --install build` installs into / unless CMAKE_INSTALL_PREFIX says otherwise.
#
# Packages (cpack and wixl, driven by tools/package):
#   Linux:   vitalcaster_<version>_amd64.deb      the program, the systemd units, the settings
#                                                 as a conffile in /etc/opt/vitalcaster
#            vitalcaster-gtk_<version>_amd64.deb  the settings window module (needs GTK 3)
#   Windows: vitalcaster-<version>-x64.msi        made by tools/package from packaging/windows
#            vitalcaster-<version>-win64.zip      the program, a sample settings file, the
#                                                 README and the Task Scheduler command
#
# A further Debian package adds its component to CPACK_COMPONENTS_ALL, its
# CPACK_DEBIAN_<COMPONENT>_* fields, and its documents with vc_debian_package_docs(), before
# include(CPack) at the end of this file. `cpack -R VERSION` makes the same packages under
# another version (packaging/cpack-project.cmake keeps their dependencies in step).

set(VC_PACKAGE_MAINTAINER "Vitalcaster maintainers <maintainers@vitalcaster.example>"
    CACHE STRING "Maintainer field of the Debian packages")

set(CPACK_PACKAGE_NAME vitalcaster)
set(CPACK_PACKAGE_VENDOR "Vitalcaster")
set(CPACK_PACKAGE_CONTACT "${VC_PACKAGE_MAINTAINER}")
# No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPackDeb would put it before every package's own synopsis.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_SOURCE_DIR}/dist")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS vitalcaster RUNTIME DESTINATION . COMPONENT vitalcaster)
  install(FILES packaging/vitalcaster.ini.sample packaging/vitalcaster-task.cmd README.md
          DESTINATION . COMPONENT vitalcaster)
  # Windows readers open .txt files; the text is the repository's LICENSE.
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT vitalcaster)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "vitalcaster-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  include(CPack)
  return()
endif()

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX / CACHE PATH "Install prefix" FORCE)
endif()
set(VC_OPT_DIR opt/vitalcaster)
set(VC_ETC_DIR etc/opt/vitalcaster)
set(VC_DEBIAN_DIR "${PROJECT_SOURCE_DIR}/packaging/debian")
set(VC_STAGED_DIR "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${VC_STAGED_DIR}")

# A file compressed as Debian wants it: gzip -9n, no name or time stamp inside.
function(vc_gzip source output)
  execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${output}"
                  COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()

# What every Debian package of the project carries: the copyright file, the changelog (the
# packages are native: changelog.gz), and the package's lintian overrides when it has any.
vc_gzip("${VC_DEBIAN_DIR}/changelog" "${VC_STAGED_DIR}/changelog.gz")
function(vc_debian_package_docs component package)
  install(FILES "${VC_DEBIAN_DIR}/copyright" "${VC_STAGED_DIR}/changelog.gz"
          DESTINATION usr/share/doc/${package} COMPONENT ${component})
  if(EXISTS "${VC_DEBIAN_DIR}/${package}.lintian-overrides")
    install(FILES "${VC_DEBIAN_DIR}/${package}.lintian-overrides"
            DESTINATION usr/share/lintian/overrides RENAME ${package} COMPONENT ${component})
  endif()
endfunction()

install(TARGETS vitalcaster RUNTIME DESTINATION ${VC_OPT_DIR} COMPONENT vitalcaster)
install(FILES packaging/vitalcaster.service packaging/vitalcaster.timer
        DESTINATION usr/lib/systemd/system COMPONENT vitalcaster)
# The links: the command, and the settings beside the program, which are configuration in
# /etc/opt. Save follows the link and replaces its target.
file(CREATE_LINK /${VC_OPT_DIR}/vitalcaster "${VC_STAGED_DIR}/vitalcaster" SYMBOLIC)
file(MAKE_DIRECTORY "${VC_STAGED_DIR}/opt")
file(CREATE_LINK /${VC_ETC_DIR}/vitalcaster.ini "${VC_STAGED_DIR}/opt/vitalcaster.ini" SYMBOLIC)
install(FILES "${VC_STAGED_DIR}/vitalcaster" DESTINATION usr/bin COMPONENT vitalcaster)
install(FILES "${VC_STAGED_DIR}/opt/vitalcaster.ini" DESTINATION ${VC_OPT_DIR}
        COMPONENT vitalcaster)
# The default settings (the sample), readable by the service's transient user. An install
# over existing settings keeps them, as dpkg does.
install(CODE "
  # file(INSTALL) puts DESTDIR in front by itself; EXISTS needs it written out.
  set(vc_settings \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VC_ETC_DIR}/vitalcaster.ini\")
  if(EXISTS \"\${vc_settings}\")
    message(STATUS \"Kept: \${vc_settings}\")
  else()
    file(INSTALL \"${PROJECT_SOURCE_DIR}/packaging/vitalcaster.ini.sample\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VC_ETC_DIR}\"
         RENAME vitalcaster.ini
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()" COMPONENT vitalcaster)
install(FILES README.md DESTINATION usr/share/doc/vitalcaster COMPONENT vitalcaster)
vc_gzip("${VC_DEBIAN_DIR}/vitalcaster.1" "${VC_STAGED_DIR}/vitalcaster.1.gz")
install(FILES "${VC_STAGED_DIR}/vitalcaster.1.gz" DESTINATION usr/share/man/man1
        COMPONENT vitalcaster)
vc_debian_package_docs(vitalcaster vitalcaster)
set(CPACK_COMPONENTS_ALL vitalcaster)
if(TARGET vitalcaster-gtk)
  install(TARGETS vitalcaster-gtk LIBRARY DESTINATION ${VC_OPT_DIR} COMPONENT gtk)
  vc_debian_package_docs(gtk vitalcaster-gtk)
  list(APPEND CPACK_COMPONENTS_ALL gtk)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/cpack-project.cmake")

set(CPACK_DEBIAN_VITALCASTER_PACKAGE_NAME vitalcaster)
set(CPACK_DEBIAN_VITALCASTER_DESCRIPTION
    "Reports CPU load and volume usage to a syslog server
Sends the machine's CPU load, the free space of each mounted volume and a
low disk space alert, or just a sign of life, to a syslog server as one UDP
datagram (RFC 5424 or RFC 3164), or over TCP (RFC 6587) or TLS (RFC 5425,
through GnuTLS, loaded only for it). `vitalcaster run` sends one report and
exits; vitalcaster.timer (not enabled) runs it every minute.
The settings are /etc/opt/vitalcaster/vitalcaster.ini.")
# Loaded at run time, by reports sent over TLS only: no link, so no shlibs dependency.
set(CPACK_DEBIAN_VITALCASTER_PACKAGE_RECOMMENDS "libgnutls30")
set(CPACK_DEBIAN_VITALCASTER_PACKAGE_CONTROL_EXTRA
    "${VC_DEBIAN_DIR}/conffiles;${VC_DEBIAN_DIR}/preinst;${VC_DEBIAN_DIR}/postinst;${VC_DEBIAN_DIR}/prerm;${VC_DEBIAN_DIR}/postrm")

set(CPACK_DEBIAN_GTK_PACKAGE_NAME vitalcaster-gtk)
set(CPACK_DEBIAN_GTK_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_GTK_DESCRIPTION
    "Settings window of the Vitalcaster status reporter
The window that `vitalcaster` opens when started without arguments: the syslog
server, what to report, a test report and Save. A GTK 3 module of its own, so
servers install the vitalcaster package alone.")

include(cmake/WatchPackaging.cmake)  # the third package, vitalcaster-watch

include(CPack)
