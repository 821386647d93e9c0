# Installation rules that span folders, the manual pages, and the Debian
# package that CPack builds from the installed tree:
#   cmake --build build && (cd build && cpack -G DEB)     (or scripts/package.sh)
include(GNUInstallDirs)

foreach(_program Phonometrica Curvitrace phonometrica-cli curvitrace-cli)
  if(TARGET ${_program})
    target_include_directories(${_program} PRIVATE ${PROJECT_BINARY_DIR}/generated)
  endif()
endforeach()
if(TARGET phonometrica-cli)
  install(TARGETS phonometrica-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ManPages.cmake)

# What the package holds, as one target: scripts/package.sh builds it, then
# cpack installs without first building every test and benchmark (cpack's
# install step would otherwise build "all"; "make install" no longer does).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(phono_package_contents)
foreach(_part Phonometrica Curvitrace phonometrica-cli curvitrace-cli phono_icons phono_man_pages
              phono_package_docs)
  if(TARGET ${_part})
    add_dependencies(phono_package_contents ${_part})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME phonometrica)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Phonometrica developers")
set(CPACK_PACKAGE_CONTACT "${PHONO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "loudspeaker measurement and microphone chart tracing")
set(CPACK_PACKAGE_DESCRIPTION
"Phonometrica measures the frequency response of a loudspeaker with an
ordinary sound card and a measurement microphone: it plays a sine sweep,
records the microphone and draws the response curve, corrected by the
microphone's calibration file. Curvitrace turns the response chart printed
by a microphone's maker into such a calibration file.

The package holds both window programs, their command-line tools
phonometrica-cli and curvitrace-cli, their help and example calibration
files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PHONO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PHONO_PROJECT_URL}")
# Libraries come from the binaries; what they load at run time is named here:
# the fonts the drawing asks for and Qt's platform plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
