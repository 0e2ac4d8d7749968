# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer, made by NSIS from pixor.nsi beside this file: the
# target pixor_installer writes pixor-VERSION-setup.exe in the build tree.
find_program(MAKENSIS makensis REQUIRED)
set(PIXOR_INSTALLER ${CMAKE_BINARY_DIR}/pixor-${PROJECT_VERSION}-setup.exe)
set(NSIS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/pixor.nsi)
add_custom_command(
    OUTPUT ${PIXOR_INSTALLER}
    COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DPIXOR_EXE=$<TARGET_FILE:pixor>
            -DALBUM_EXE=$<TARGET_FILE:pixor-album> -DSOURCE=${CMAKE_SOURCE_DIR}
            -DOUTFILE=${PIXOR_INSTALLER} ${NSIS_SCRIPT}
    DEPENDS ${NSIS_SCRIPT} pixor pixor-album ${CMAKE_SOURCE_DIR}/data/PIXOR.pcx
            ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md
    VERBATIM)
add_custom_target(pixor_installer ALL DEPENDS ${PIXOR_INSTALLER})
