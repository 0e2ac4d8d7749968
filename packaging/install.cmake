# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where (Debian's and freedesktop's places),
# and the Debian package CPack builds of it; on Windows, the installer.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/windows/installer.cmake)
    return()
endif()
set(PIXOR_APP_ID org.pixor.Pixor)
set(PIXOR_RELEASE_DATE 2026-12-31)
set(PACKAGING ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(GENERATED ${CMAKE_CURRENT_BINARY_DIR}/packaging)

install(TARGETS pixor pixor-album RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/PIXOR.pcx DESTINATION ${CMAKE_INSTALL_DATADIR}/pixor)
install(FILES ${PACKAGING}/${PIXOR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PACKAGING}/${PIXOR_APP_ID}.metainfo.xml ${GENERATED}/${PIXOR_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${GENERATED}/${PIXOR_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
file(GLOB ICON_SIZES RELATIVE ${PACKAGING}/icons CONFIGURE_DEPENDS ${PACKAGING}/icons/*)
foreach(size ${ICON_SIZES})
    install(FILES ${PACKAGING}/icons/${size}/${PIXOR_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${PACKAGING}/completions/pixor ${PACKAGING}/completions/pixor-album
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Man pages and the changelog go compressed, without a time stamp, as
# Debian wants them.
set(COMPRESSED)
foreach(page pixor.1 pixor-album.1)
    configure_file(${PACKAGING}/${page} ${GENERATED}/${page} @ONLY)
    list(APPEND COMPRESSED ${GENERATED}/${page})
endforeach()
configure_file(${PACKAGING}/changelog ${GENERATED}/changelog COPYONLY)
list(APPEND COMPRESSED ${GENERATED}/changelog)
set(COMPRESSED_FILES)
foreach(file ${COMPRESSED})
    add_custom_command(OUTPUT ${file}.gz COMMAND gzip -9nkf ${file} DEPENDS ${file})
    list(APPEND COMPRESSED_FILES ${file}.gz)
endforeach()
add_custom_target(pixor_compressed_docs ALL DEPENDS ${COMPRESSED_FILES})
install(FILES ${GENERATED}/pixor.1.gz ${GENERATED}/pixor-album.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${GENERATED}/changelog.gz ${PACKAGING}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pixor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "PIXOR maintainers <maintainers@users.noreply.c-seed-a12e0e45.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# CPack puts the summary first; this is the long description after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "PIXOR answers a Game Boy as a Game Boy Printer over a link cable on the
parallel port, or over an emulator's network link, shows each picture as it
arrives, keeps the pictures in an album of 40 slots, exports them (BMP, PCX,
Game Boy tiles, C source) and prints them on a real Game Boy Printer.
.
pixor-album works on the album from the command line: PNG export and
import, and the pictures of a captured link session.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages, from what the executables link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
