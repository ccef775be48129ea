# The third Debian package, vitalcaster-watch: the receiving side (component "watch"). Included
# from Packaging.cmake before CPack; the agent's packages get none of these files.
#   /usr/bin/vitalcaster-watch, /usr/bin/vitalcaster-certs (the fleet's TLS certificates)
#   /usr/share/vitalcaster-watch/{rsyslog,syslog-ng}-vitalcaster{,-tls}.conf   the receiver
#       configurations (UDP, TLS), not active until copied into place (installing changes no
#       running server)
#   /usr/share/vitalcaster-watch/vitalcaster.rules.yml                   Prometheus alert rules
#   /etc/logrotate.d/vitalcaster-watch                                   rotation of the folder
#   /usr/lib/systemd/system/vitalcaster-watch-metrics.{service,timer}    the metrics refresh
#   /usr/share/man/man1/vitalcaster-{watch,certs}.1.gz, /usr/share/doc/vitalcaster-watch/
if(NOT TARGET vitalcaster-watch)
  return()
endif()

set(VC_WATCH_SOURCE "${PROJECT_SOURCE_DIR}/packaging/watch")

install(TARGETS vitalcaster-watch RUNTIME DESTINATION usr/bin COMPONENT watch)
install(PROGRAMS "${VC_WATCH_SOURCE}/vitalcaster-certs" DESTINATION usr/bin COMPONENT watch)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/receivers/rsyslog-vitalcaster.conf"
              "${PROJECT_SOURCE_DIR}/packaging/receivers/syslog-ng-vitalcaster.conf"
              "${PROJECT_SOURCE_DIR}/packaging/receivers/rsyslog-vitalcaster-tls.conf"
              "${PROJECT_SOURCE_DIR}/packaging/receivers/syslog-ng-vitalcaster-tls.conf"
              "${VC_WATCH_SOURCE}/vitalcaster.rules.yml"
        DESTINATION usr/share/vitalcaster-watch COMPONENT watch)
install(FILES "${VC_WATCH_SOURCE}/vitalcaster-watch.logrotate" DESTINATION etc/logrotate.d
        RENAME vitalcaster-watch COMPONENT watch)
install(FILES "${VC_WATCH_SOURCE}/vitalcaster-watch-metrics.service"
              "${VC_WATCH_SOURCE}/vitalcaster-watch-metrics.timer"
        DESTINATION usr/lib/systemd/system COMPONENT watch)

foreach(page vitalcaster-watch vitalcaster-certs)
  vc_gzip("${VC_WATCH_SOURCE}/${page}.1" "${VC_STAGED_DIR}/${page}.1.gz")
  install(FILES "${VC_STAGED_DIR}/${page}.1.gz" DESTINATION usr/share/man/man1 COMPONENT watch)
endforeach()
vc_debian_package_docs(watch vitalcaster-watch)

list(APPEND CPACK_COMPONENTS_ALL watch)
set(CPACK_DEBIAN_WATCH_PACKAGE_NAME vitalcaster-watch)
set(CPACK_DEBIAN_WATCH_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_WATCH_PACKAGE_RECOMMENDS "rsyslog | syslog-ng-core, logrotate, openssl")
set(CPACK_DEBIAN_WATCH_PACKAGE_SUGGESTS "prometheus-node-exporter")
set(CPACK_DEBIAN_WATCH_PACKAGE_CONTROL_EXTRA
    "${VC_WATCH_SOURCE}/conffiles;${VC_WATCH_SOURCE}/postinst;${VC_WATCH_SOURCE}/prerm;${VC_WATCH_SOURCE}/postrm")
set(CPACK_DEBIAN_WATCH_DESCRIPTION
    "Fleet overview, monitoring plugin and metrics from Vitalcaster reports
vitalcaster-watch runs on the syslog server. It reads the reports that the
shipped receiver configurations file under /var/log/vitalcaster and tells
which hosts went silent, run low on disk or are busy: a status listing, a
monitoring plugin for Nagios, Icinga, Zabbix and Sensu, Prometheus metrics
for node_exporter's textfile collector (refreshed by a systemd timer) and a
self-contained HTML page. The receiver configurations for rsyslog and
syslog-ng, over UDP and over TLS, come in /usr/share/vitalcaster-watch, not
enabled; vitalcaster-certs makes the fleet's CA, the server's certificate
and one client certificate per host for TLS.")
