# The Debian package, built by `make package` (CPack): the version comes from the project, the
# architecture from the machine, the dependencies from the libraries the programs use.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME latasrgb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "LatasRGB developer <dev@latasrgb.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drive RGB LED cans through an Arduino board")
# The lines are kept under 80 characters: CPack does not wrap them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "LatasRGB drives RGB LED stage lights (LED cans) from a PC through an Arduino"
    "board on a serial port. Every control sends a three-digit command to the board:"
    "the red, green and blue levels, eight colours, a colour sequence run from the"
    "PC, the board's own sequences and the rhythm of the music."
    ""
    "The program is worded in Spanish.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open opens the user manual ("latasrgb --manual", the desktop entry's action).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, xdg-utils")
# OLA's daemon brings DMX in ("latasrgb --dmx-universe"); its client library is a dependency.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ola")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
