; The Windows installer (made by the `installer` target of a Windows build, see
; cmake/WindowsPackage.cmake). The program keeps config.ini, setup.ini, srvdbcfg.db, its logs
; and its part files beside itself, so it is installed for the account that installs it, into
; a folder that account can write (by default under its local application data). The
; uninstaller keeps the user's files unless asked: the page's option, or /PURGE on the command
; line of a silent uninstall.
;
; Defines from the build: VERSION (1.5), BUILD (2026061501), DEPLOY (the deploy folder),
; FILES_NSH (the list of deployed files to remove), OUTFILE, ICON, and SIGN (a command that
; signs the file given as its argument in place) when the build signs.
; The program is 64-bit, and so is the installer (it also runs where no 32-bit layer is installed).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define TITLE "澄枫映册助手${VERSION}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\YingceHelper${VERSION}"

; A signing that fails fails the installer (without "= 0" makensis would go on unsigned).
!ifdef SIGN
!finalize '${SIGN} "%1"' = 0
!uninstfinalize '${SIGN} "%1"' = 0
!endif

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

Name "${TITLE}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${TITLE}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${TITLE} V${VERSION}(Build${BUILD})"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductName" "${TITLE}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION} Build${BUILD}"
VIAddVersionKey /LANG=2052 "FileDescription" "${TITLE} 安装程序"
VIAddVersionKey /LANG=2052 "LegalCopyright" "© 澄枫软件"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\YingceHelper.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "${TITLE}"
    SetOutPath "$INSTDIR"
    File /r /x srvdbcfg.db "${DEPLOY}\*.*"
    ; The profile database holds the saved login: an update keeps the one that is there.
    SetOverwrite off
    File "${DEPLOY}\srvdbcfg.db"
    SetOverwrite on
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${TITLE}"
    CreateShortcut "$SMPROGRAMS\${TITLE}\${TITLE}.lnk" "$INSTDIR\YingceHelper.exe"
    CreateShortcut "$SMPROGRAMS\${TITLE}\卸载${TITLE}.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}.${BUILD}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\YingceHelper.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "-un.program"
    !include "${FILES_NSH}"
    ; Part files of interrupted uploads and a downloaded upgrader are the program's own.
    RMDir /r "$INSTDIR\F_BlockList"
    RMDir /r "$INSTDIR\B_N_BlockList"
    RMDir /r "$INSTDIR\D_BlockList"
    Delete "$INSTDIR\KivUpgrader.exe"
    Delete "$INSTDIR\notices-running"
    Delete "$INSTDIR\uninstall.exe"
    Delete "$SMPROGRAMS\${TITLE}\${TITLE}.lnk"
    Delete "$SMPROGRAMS\${TITLE}\卸载${TITLE}.lnk"
    RMDir "$SMPROGRAMS\${TITLE}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.删除设置、数据库和日志" SEC_PURGE
    Delete "$INSTDIR\config.ini"
    Delete "$INSTDIR\setup.ini"
    Delete "$INSTDIR\srvdbcfg.db"
    Delete "$INSTDIR\notices-pending.json"
    RMDir /r "$INSTDIR\BakLog"
    RMDir /r "$INSTDIR\RestoreLog"
    RMDir /r "$INSTDIR\ErrorLog"
SectionEnd

Section "-un.folder"
    ; Only an empty folder goes: what the user keeps stays where it was.
    RMDir "$INSTDIR"
SectionEnd

Function un.onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/PURGE" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SEC_PURGE} ${SF_SELECTED}
    ${EndIf}
FunctionEnd
