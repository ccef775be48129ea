# Read by cpack for each package it makes, after its command line: the window module needs the
# program of the very same version, also when `cpack -R VERSION` makes another one.
set(CPACK_DEBIAN_GTK_PACKAGE_DEPENDS "vitalcaster (= ${CPACK_PACKAGE_VERSION})")
