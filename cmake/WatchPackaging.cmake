# The third Debian package, vitalcaster-watch: the receiving side (component "watch"). Included
# from Packaging.cmake before CPack; the agent's packages get none of these files.
#   /usr/bin/vitalcaster-watch
#   /usr/share/vitalcaster-watch/{rsyslog,syslog-ng}-vitalcaster.conf   the receiver
#       configurations, not active until copied into place (installing changes no running server)
#   /etc/logrotate.d/vitalcaster-watch                                   rotation of the folder
#   /usr/lib/systemd/system/vitalcaster-watch-metrics.{service,timer}    the metrics refresh
#   /usr/share/man/man1/vitalcaster-watch.1.gz, /usr/share/doc/vitalcaster-watch/
if(NOT TARGET vitalcaster-watch)
  return()
endif()

set(VC_WATCH_SOURCE "${PROJECT_SOURCE_DIR}/packaging/watch")
set(VC_WATCH_STAGE "${CMAKE_BINARY_DIR}/packaging/watch")
file(MAKE_DIRECTORY "${VC_WATCH_STAGE}")

install(TARGETS vitalcaster-watch RUNTIME DESTINATION usr/bin COMPONENT watch)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/receivers/rsyslog-vitalcaster.conf"
              "${PROJECT_SOURCE_DIR}/packaging/receivers/syslog-ng-vitalcaster.conf"
        DESTINATION usr/share/vitalcaster-watch COMPONENT watch)
install(FILES "${VC_WATCH_SOURCE}/vitalcaster-watch.logrotate" DESTINATION etc/logrotate.d
        RENAME vitalcaster-watch COMPONENT watch)
install(FILES "${VC_WATCH_SOURCE}/vitalcaster-watch-metrics.service"
              "${VC_WATCH_SOURCE}/vitalcaster-watch-metrics.timer"
        DESTINATION usr/lib/systemd/system COMPONENT watch)

# Debian wants the manual page and the changelog (changelog.gz: a native package, no Debian
# revision) compressed, reproducibly (gzip -n: no name or
# time stamp inside).
foreach(file vitalcaster-watch.1 changelog)
  add_custom_command(OUTPUT "${VC_WATCH_STAGE}/${file}.gz"
    COMMAND gzip -9nc "${VC_WATCH_SOURCE}/${file}" > "${VC_WATCH_STAGE}/${file}.gz"
    DEPENDS "${VC_WATCH_SOURCE}/${file}" VERBATIM)
  list(APPEND VC_WATCH_GZIPPED "${VC_WATCH_STAGE}/${file}.gz")
endforeach()
add_custom_target(vitalcaster-watch-docs ALL DEPENDS ${VC_WATCH_GZIPPED})
install(FILES "${VC_WATCH_STAGE}/vitalcaster-watch.1.gz" DESTINATION usr/share/man/man1
        COMPONENT watch)
install(FILES "${VC_WATCH_STAGE}/changelog.gz" DESTINATION usr/share/doc/vitalcaster-watch
        RENAME changelog.gz COMPONENT watch)
install(FILES "${VC_WATCH_SOURCE}/copyright" DESTINATION usr/share/doc/vitalcaster-watch
        COMPONENT watch)

list(APPEND CPACK_COMPONENTS_ALL watch)
set(CPACK_DEBIAN_WATCH_PACKAGE_NAME vitalcaster-watch)
set(CPACK_DEBIAN_WATCH_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_WATCH_PACKAGE_RECOMMENDS "rsyslog | syslog-ng-core, logrotate")
set(CPACK_DEBIAN_WATCH_PACKAGE_SUGGESTS "prometheus-node-exporter")
set(CPACK_DEBIAN_WATCH_PACKAGE_CONTROL_EXTRA "${VC_WATCH_SOURCE}/conffiles")
set(CPACK_DEBIAN_WATCH_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The first line is the synopsis (after any CPACK_PACKAGE_DESCRIPTION_SUMMARY that
# Packaging.cmake sets, which CPackDeb puts before every package's own description).
set(CPACK_COMPONENT_WATCH_DESCRIPTION
    "fleet overview, monitoring plugin and metrics from Vitalcaster reports\n\
vitalcaster-watch runs on the syslog server. It reads the reports that the\n\
shipped receiver configurations file under /var/log/vitalcaster and tells\n\
which hosts went silent, run low on disk or are busy: a status listing, a\n\
monitoring plugin for Nagios, Icinga, Zabbix and Sensu, Prometheus metrics\n\
for node_exporter's textfile collector (refreshed by a systemd timer) and a\n\
self-contained HTML page. The receiver configurations for rsyslog and\n\
syslog-ng come in /usr/share/vitalcaster-watch, not enabled.")
