; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer: both programs, the background image, the licence
; and the README in Program Files\PIXOR, a Start-menu entry that runs
; PIXOR on the user's own album, and an uninstaller that Windows lists
; among its installed programs. /S installs and uninstalls silently.
; makensis is given VERSION, PIXOR_EXE, ALBUM_EXE, SOURCE (the source tree)
; and OUTFILE (packaging/windows/installer.cmake).

Unicode true
; A 64-bit installer for 64-bit programs; without it makensis makes a
; 32-bit one, which a Wine without 32-bit support ends at once, silently.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\PIXOR"

Name "PIXOR ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\PIXOR"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "PIXOR"
    SetRegView 64
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "/oname=pixor.exe" "${PIXOR_EXE}"
    File "/oname=pixor-album.exe" "${ALBUM_EXE}"
    File "/oname=PIXOR.pcx" "${SOURCE}\data\PIXOR.pcx"
    File "/oname=LICENSE.txt" "${SOURCE}\LICENSE"
    File "/oname=README.txt" "${SOURCE}\README.md"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The shortcut starts in the installation; --user-album moves PIXOR to
    ; the user's album directory.
    CreateShortcut "$SMPROGRAMS\PIXOR.lnk" "$INSTDIR\pixor.exe" "--user-album" \
        "$INSTDIR\pixor.exe" 0 SW_SHOWNORMAL "" "Receive, keep and print Game Boy Printer pictures"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "PIXOR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "PIXOR maintainers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pixor.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "PIXOR needs a 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

; The user's albums (%LOCALAPPDATA%\pixor and wherever else PIXOR ran) are
; the user's: the uninstaller removes only what the installer put there.
Section "Uninstall"
    SetRegView 64
    SetShellVarContext all
    Delete "$SMPROGRAMS\PIXOR.lnk"
    Delete "$INSTDIR\pixor.exe"
    Delete "$INSTDIR\pixor-album.exe"
    Delete "$INSTDIR\PIXOR.pcx"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
