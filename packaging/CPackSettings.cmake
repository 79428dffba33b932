# The Debian package of the tool set, built by `make package` (cpack in a build folder).
# Included from the top-level CMakeLists.txt, as CPack reads its settings from there.
set(VEXIL_PACKAGE_NAME vexil-toolset)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VEXIL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vexil team")
set(CPACK_PACKAGE_CONTACT "Vexil team <vexil@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sprite sheet viewer, flare generator and kit installer")
set(CPACK_PACKAGE_DESCRIPTION
"The Vexil tool set accompanies the Vexil graphics kit. Its four programs:
 - VexilAnimationViewer plays the frames of a sprite sheet, stepped,
   once or looped, with a colour key and a background colour;
 - GlowSmith computes square flare (glow) images, saves them as BMP or PNG
   files and copies them to the clipboard, or renders them from a script;
 - VexilInstaller prepares the IDE that runs in a Wine prefix for the kit,
   in its window or from a script;
 - AdapterSheet writes the identity and capabilities of every display
   adapter as an HTML report or a JSON document.
The three windowed programs come with menu entries and icons, and each
program with a manual page.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VEXIL_HOME_PAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The first package of this release: its Debian revision, as in debian/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# AdapterSheet lists the machine's Vulkan devices through the loader, which itself recommends a
# driver: a machine with a vendor's driver is not given Mesa's.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libvulkan1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine")

include(CPack)
