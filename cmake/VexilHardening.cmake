# Debian's hardening for the optimised builds (release, `make build`, the package): what
# dpkg-buildflags hands a Debian package. Fortified libc calls need optimisation, and the
# sanitizers bring their own checks, so Debug and sanitized builds go without.
if(VEXIL_SANITIZE OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(VEXIL_HARDENED OFF)
  return()
endif()
set(VEXIL_HARDENED ON)

add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection
                    -fcf-protection)
add_link_options(-Wl,-z,relro -Wl,-z,now)

# Position-independent executables: -fPIE and -pie with POSITION_INDEPENDENT_CODE (policy CMP0083).
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
