# The project's identity in one place: the version (from project(... VERSION)),
# written into CVersion.h for every program's --version, and the home page and
# maintainer that the AppStream data and the Debian package name.
# Only the programs' main() includes CVersion.h (cmake/Packaging.cmake gives
# them its folder), so the other objects keep their compile lines and cache.
configure_file(${CMAKE_CURRENT_LIST_DIR}/CVersion.h.in ${PROJECT_BINARY_DIR}/generated/CVersion.h @ONLY)

set(PHONO_PROJECT_URL "https://phonometrica.example.org" CACHE STRING
    "Project home page: the package's Homepage, the AppStream url, and the base of the screenshot addresses")
set(PHONO_PACKAGE_MAINTAINER "Phonometrica maintainers <maintainers@phonometrica.example.org>" CACHE STRING
    "Maintainer field of the Debian package")
