; The Windows installer (made by the `installer` target of a Windows build, see
; cmake/WindowsPackage.cmake). One installation per machine, made by an administrator:
;   - the program in "$PROGRAMFILES64\澄枫映册助手" (no version in the folder or the uninstall key,
;     so a later release installs over this one);
;   - the installation settings (setup.ini), the data (data\: config.ini, srvdbcfg.db, logs, part
;     files, reports) and the runtime files (run\: status, lock) in "%ProgramData%\澄枫映册助手",
;     owned by Administrators with protected ACLs (the pointers program-folder and setup-folder
;     beside the executable name them to the program);
;   - the service YingceHelper (LocalSystem, delayed automatic start, restarted after 60 s when it
;     fails), its event source, the local group YingceHelperAdmins with the installing
;     administrator in it, and the window's autostart for every user.
; An earlier per-user installation (%LOCALAPPDATA%\Programs\澄枫映册助手1.5) has its files copied
; into the new places once and is then removed. The uninstaller keeps the settings and data
; unless asked: the page's option, or /PURGE on the command line of a silent uninstall.
;
; Defines from the build: VERSION (1.5), BUILD (2026061501), FILE_VERSION (1.5.37.0), DEPLOY (the
; deploy folder), FILES_NSH (the list of deployed files to remove), OUTFILE, ICON, and SIGN (a
; command that signs the file given as its argument in place) when the build signs.
; The program is 64-bit, and so is the installer (it also runs where no 32-bit layer is installed).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define TITLE "澄枫映册助手${VERSION}"
!define PLACE_NAME "澄枫映册助手"
!define SERVICE "YingceHelper"
!define GROUP "YingceHelperAdmins"
!define EXE "YingceHelper.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\YingceHelper"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SERVICE_KEY "SYSTEM\CurrentControlSet\Services\${SERVICE}"
!define EVENT_SOURCE_KEY "SYSTEM\CurrentControlSet\Services\EventLog\Application\${SERVICE}"
; The earlier per-user installation.
!define OLD_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\YingceHelper${VERSION}"
!define OLD_FOLDER "$OldFolder"
; Windows 10 1809 / Server 2019: Qt 6 starts on nothing older.
!define MIN_WINDOWS_BUILD 17763
; Well-known SIDs, the same whatever the system's language.
!define SID_ADMINISTRATORS "*S-1-5-32-544"
!define SID_SYSTEM "*S-1-5-18"
!define SID_USERS "*S-1-5-32-545"

; A signing that fails fails the installer (without "= 0" makensis would go on unsigned).
!ifdef SIGN
!finalize '${SIGN} "%1"' = 0
!uninstfinalize '${SIGN} "%1"' = 0
!endif

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include StrFunc.nsh
${Using:StrFunc} StrStr
${Using:StrFunc} UnStrStr

Name "${TITLE}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PLACE_NAME}"
BrandingText "${TITLE} V${VERSION}(Build${BUILD})"
VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=2052 "ProductName" "${TITLE}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION} Build${BUILD}"
VIAddVersionKey /LANG=2052 "FileDescription" "${TITLE} 安装程序"
VIAddVersionKey /LANG=2052 "LegalCopyright" "© 澄枫软件"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The installer runs elevated: the window is started through the shell, as the logged-on user.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartWindowUnelevated
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Var DataPlace  ; %ProgramData%\澄枫映册助手
Var OldFolder  ; the earlier per-user installation: %LOCALAPPDATA%\Programs\澄枫映册助手1.5

; ---- Shared steps (installer and uninstaller) ----

; Runs a command line hidden; its exit code in $R9, its output in the details.
!macro Run COMMAND
    nsExec::ExecToLog `${COMMAND}`
    Pop $R9
!macroend

; Stops the service when it runs and waits (at most 60 s) until it has stopped.
!macro StopServiceMacro UN
Function ${UN}StopService
    Push $R0
    Push $R1
    nsExec::ExecToStack `"$SYSDIR\sc.exe" query ${SERVICE}`
    Pop $R0
    Pop $R1
    ${If} $R0 == 0
        DetailPrint "停止服务 ${SERVICE}"
        !insertmacro Run `"$SYSDIR\sc.exe" stop ${SERVICE}`
        StrCpy $R0 0
        ${Do}
            nsExec::ExecToStack `"$SYSDIR\sc.exe" query ${SERVICE}`
            Pop $R1
            Pop $R1
            !insertmacro Contains "${UN}" $R1 $R1 "STOPPED"
            ${IfThen} $R1 != "" ${|} ${ExitDo} ${|}
            IntOp $R0 $R0 + 1
            ${If} $R0 > 120
                DetailPrint "服务 ${SERVICE} 60 秒内未停止"
                ${ExitDo}
            ${EndIf}
            Sleep 500
        ${Loop}
    ${EndIf}
    Pop $R1
    Pop $R0
FunctionEnd
!macroend

; Asks the running windows to close (taskkill without /F: they are told to close, save and end
; within their bound), then ends those still running after 20 s. The service is stopped
; before. A running program's executable cannot be opened for writing: that is the sign.
!macro CloseWindowsMacro UN
Function ${UN}ExecutableFree
    Push $R0
    StrCpy $R9 1
    IfFileExists "$INSTDIR\${EXE}" 0 done
    ClearErrors
    FileOpen $R0 "$INSTDIR\${EXE}" a
    ${If} ${Errors}
        StrCpy $R9 0
    ${Else}
        FileClose $R0
    ${EndIf}
    done:
    Pop $R0
FunctionEnd

Function ${UN}CloseWindows
    Push $R0
    !insertmacro Run `"$SYSDIR\taskkill.exe" /IM ${EXE}`
    ${If} $R9 == 0
        DetailPrint "关闭正在运行的${TITLE}"
        StrCpy $R0 0
        ${Do}
            Sleep 500
            Call ${UN}ExecutableFree
            ${IfThen} $R9 == 1 ${|} ${ExitDo} ${|}
            IntOp $R0 $R0 + 1
            ${If} $R0 > 40
                !insertmacro Run `"$SYSDIR\taskkill.exe" /F /IM ${EXE}`
                Sleep 1000
                ${ExitDo}
            ${EndIf}
        ${Loop}
    ${EndIf}
    Pop $R0
FunctionEnd
!macroend

; OUT: the rest of HAYSTACK from NEEDLE on, or "" where NEEDLE is not in it.
!macro Contains UN OUT HAYSTACK NEEDLE
    !if "${UN}" == "un."
        ${UnStrStr} ${OUT} ${HAYSTACK} `${NEEDLE}`
    !else
        ${StrStr} ${OUT} ${HAYSTACK} `${NEEDLE}`
    !endif
!macroend

!insertmacro StopServiceMacro ""
!insertmacro StopServiceMacro "un."
!insertmacro CloseWindowsMacro ""
!insertmacro CloseWindowsMacro "un."

; Writes TEXT and a line break into FILE in UTF-8 (the program reads its pointers so).
!macro WriteUtf8Line FILE TEXT
    Push $R0
    Push $R1
    Push $R2
    Push $R3
    StrCpy $R3 `${TEXT}$\r$\n`
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R3, i -1, p 0, i 0, p 0, p 0) i .R1'
    System::Alloc $R1
    Pop $R2
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R3, i -1, p R2, i R1, p 0, p 0)'
    IntOp $R1 $R1 - 1  ; without the closing zero
    ClearErrors
    FileOpen $R0 `${FILE}` w
    ${IfNot} ${Errors}
        System::Call 'kernel32::WriteFile(p R0, p R2, i R1, *i .R3, p 0)'
        FileClose $R0
    ${EndIf}
    System::Free $R2
    Pop $R3
    Pop $R2
    Pop $R1
    Pop $R0
!macroend

; ---- Installation ----

Function .onInit
    SetShellVarContext all
    SetRegView 64
    ReadRegStr $0 HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" "CurrentBuildNumber"
    ${If} $0 < ${MIN_WINDOWS_BUILD}
        MessageBox MB_OK|MB_ICONSTOP "${TITLE}需要 Windows 10 1809、Windows Server 2019 或更新的系统，本机的系统版本（内部版本 $0）太旧，无法安装。" /SD IDOK
        SetErrorLevel 3
        Quit
    ${EndIf}
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
        MessageBox MB_OK|MB_ICONSTOP "安装${TITLE}需要管理员权限。" /SD IDOK
        SetErrorLevel 4
        Quit
    ${EndIf}
    StrCpy $DataPlace "$APPDATA\${PLACE_NAME}"  ; all users: %ProgramData%
    ; The installing account's own folder (for all users, $LOCALAPPDATA would be ProgramData).
    SetShellVarContext current
    StrCpy $OldFolder "$LOCALAPPDATA\Programs\${TITLE}"
    SetShellVarContext all
FunctionEnd

Function StartWindowUnelevated
    Exec `"$WINDIR\explorer.exe" "$INSTDIR\${EXE}"`
FunctionEnd

; The places of settings and data, and their ACLs: owner Administrators (a folder made in
; %ProgramData% by another account beforehand is taken over), inheritance from %ProgramData%
; removed; Administrators and SYSTEM (the service) full control; run\ readable by every user
; (the status file holds no secret).
Function MakeDataPlace
    CreateDirectory "$DataPlace\data"
    CreateDirectory "$DataPlace\run"
    StrCpy $R8 0
    !insertmacro Run `"$SYSDIR\icacls.exe" "$DataPlace" /setowner ${SID_ADMINISTRATORS} /T /C /Q`
    IntOp $R8 $R8 | $R9
    !insertmacro Run `"$SYSDIR\icacls.exe" "$DataPlace" /inheritance:r /grant:r ${SID_ADMINISTRATORS}:(OI)(CI)F ${SID_SYSTEM}:(OI)(CI)F /Q`
    IntOp $R8 $R8 | $R9
    !insertmacro Run `"$SYSDIR\icacls.exe" "$DataPlace\*" /reset /T /C /Q`
    IntOp $R8 $R8 | $R9
    !insertmacro Run `"$SYSDIR\icacls.exe" "$DataPlace\run" /inheritance:r /grant:r ${SID_ADMINISTRATORS}:(OI)(CI)F ${SID_SYSTEM}:(OI)(CI)F ${SID_USERS}:(OI)(CI)RX /Q`
    IntOp $R8 $R8 | $R9
    ${If} $R8 != 0
        MessageBox MB_OK|MB_ICONEXCLAMATION "未能设置 $DataPlace 的权限（icacls 失败），请检查该文件夹只有管理员和 SYSTEM 可写。" /SD IDOK
    ${EndIf}
FunctionEnd

; An earlier per-user installation of the installing account: its settings, data and logs are
; copied into the new places once (where the new place has none yet), then it is removed. When
; a copy fails the earlier folder stays as it is, and the installer says so.
Function MoveEarlierInstallation
    IfFileExists "${OLD_FOLDER}\${EXE}" +2
    IfFileExists "${OLD_FOLDER}\config.ini" 0 done
    DetailPrint "迁移早先的安装：${OLD_FOLDER}"
    ClearErrors
    IfFileExists "$DataPlace\setup.ini" +2
    CopyFiles /SILENT "${OLD_FOLDER}\setup.ini" "$DataPlace\setup.ini"
    IfFileExists "$DataPlace\data\config.ini" copied
    IfFileExists "${OLD_FOLDER}\config.ini" 0 +2
    CopyFiles /SILENT "${OLD_FOLDER}\config.ini" "$DataPlace\data\config.ini"
    IfFileExists "${OLD_FOLDER}\srvdbcfg.db" 0 +2
    CopyFiles /SILENT "${OLD_FOLDER}\srvdbcfg.db" "$DataPlace\data\srvdbcfg.db"
    IfFileExists "${OLD_FOLDER}\notices-pending.json" 0 +2
    CopyFiles /SILENT "${OLD_FOLDER}\notices-pending.json" "$DataPlace\data\notices-pending.json"
    IfFileExists "${OLD_FOLDER}\BakLog\*.*" 0 +2
    CopyFiles /SILENT "${OLD_FOLDER}\BakLog" "$DataPlace\data"
    IfFileExists "${OLD_FOLDER}\RestoreLog\*.*" 0 +2
    CopyFiles /SILENT "${OLD_FOLDER}\RestoreLog" "$DataPlace\data"
    IfFileExists "${OLD_FOLDER}\ErrorLog\*.*" 0 +2
    CopyFiles /SILENT "${OLD_FOLDER}\ErrorLog" "$DataPlace\data"
    copied:
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONEXCLAMATION "早先安装的设置和数据未能全部复制到 $DataPlace，早先的安装 ${OLD_FOLDER} 保留未动。" /SD IDOK
        Goto done
    ${EndIf}
    RMDir /r "${OLD_FOLDER}"
    Delete "$SMPROGRAMS\${TITLE}\${TITLE}.lnk"
    Delete "$SMPROGRAMS\${TITLE}\卸载${TITLE}.lnk"
    SetShellVarContext current
    Delete "$SMPROGRAMS\${TITLE}\${TITLE}.lnk"
    Delete "$SMPROGRAMS\${TITLE}\卸载${TITLE}.lnk"
    RMDir "$SMPROGRAMS\${TITLE}"
    SetShellVarContext all
    DeleteRegKey HKCU "${OLD_UNINSTALL_KEY}"
    DeleteRegValue HKCU "${RUN_KEY}" "${TITLE}"
    done:
FunctionEnd

; The service: registered once (the folder never changes, so an upgrade keeps the registration),
; LocalSystem, started delayed with the machine, restarted 60 s after a failure.
Function RegisterService
    nsExec::ExecToStack `"$SYSDIR\sc.exe" query ${SERVICE}`
    Pop $0
    Pop $1
    ${If} $0 != 0
        !insertmacro Run `"$SYSDIR\sc.exe" create ${SERVICE} binPath= "\"$INSTDIR\${EXE}\" --service" start= auto DisplayName= "${TITLE}"`
        ${If} $R9 != 0
            MessageBox MB_OK|MB_ICONSTOP "服务 ${SERVICE} 未能登记（sc 返回 $R9）。" /SD IDOK
            SetErrorLevel 5
            Abort
        ${EndIf}
    ${EndIf}
    ; Delayed: where sc cannot set it, the value the Service Control Manager reads at start-up.
    !insertmacro Run `"$SYSDIR\sc.exe" config ${SERVICE} start= delayed-auto`
    ${If} $R9 != 0
        WriteRegDWORD HKLM "${SERVICE_KEY}" "DelayedAutostart" 1
    ${EndIf}
    !insertmacro Run `"$SYSDIR\sc.exe" failure ${SERVICE} reset= 86400 actions= restart/60000`
    !insertmacro Run `"$SYSDIR\sc.exe" description ${SERVICE} "把业务数据库登记的图文文件备份到 FTP、百度网盘和钉钉盘，无人登录时也运行。"`
    ; The event source: the executable's message table holds the one message, the text itself.
    WriteRegExpandStr HKLM "${EVENT_SOURCE_KEY}" "EventMessageFile" "$INSTDIR\${EXE}"
    WriteRegDWORD HKLM "${EVENT_SOURCE_KEY}" "TypesSupported" 7
FunctionEnd

; The local group whose members' windows may attach to the service, with the administrator who
; installs in it (a member's access starts at the next logon).
Function MakeGroup
    !insertmacro Run `"$SYSDIR\net.exe" localgroup ${GROUP} /add /comment:"${TITLE}：可连接服务、修改其设置的账户"`
    System::Call 'secur32::GetUserNameExW(i 2, w .r0, *i ${NSIS_MAX_STRLEN}) i .r1'
    ${If} $1 == 0
        ReadEnvStr $2 USERDOMAIN
        ReadEnvStr $3 USERNAME
        StrCpy $0 "$2\$3"
    ${EndIf}
    !insertmacro Run `"$SYSDIR\net.exe" localgroup ${GROUP} "$0" /add`
    nsExec::ExecToStack `"$SYSDIR\net.exe" localgroup ${GROUP}`
    Pop $1
    Pop $2
    ${If} $1 != 0
        DetailPrint "本地组 ${GROUP} 未能建立：请按说明手动建立并加入管理员 $0"
    ${EndIf}
FunctionEnd

Section "${TITLE}"
    SetShellVarContext all
    SetRegView 64
    Call StopService
    Call CloseWindows
    ; Nothing is replaced while the program still runs.
    Call ExecutableFree
    ${If} $R9 != 1
        MessageBox MB_OK|MB_ICONSTOP "${TITLE}仍在运行，无法更新 $INSTDIR。请退出后再安装。" /SD IDOK
        SetErrorLevel 6
        Abort
    ${EndIf}

    Call MakeDataPlace
    Call MoveEarlierInstallation

    SetOutPath "$INSTDIR"
    File /r /x srvdbcfg.db "${DEPLOY}\*.*"
    ; The profile database holds the saved login: an update keeps the one that is there.
    SetOutPath "$DataPlace\data"
    SetOverwrite off
    File "${DEPLOY}\srvdbcfg.db"
    SetOverwrite on
    ; setup.ini made empty where there is none, so it is there with the folder's protection.
    IfFileExists "$DataPlace\setup.ini" +3
    FileOpen $0 "$DataPlace\setup.ini" w
    FileClose $0
    SetOutPath "$INSTDIR"
    !insertmacro WriteUtf8Line "$INSTDIR\program-folder" "$DataPlace\data"
    !insertmacro WriteUtf8Line "$INSTDIR\setup-folder" "$DataPlace"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${TITLE}"
    CreateShortcut "$SMPROGRAMS\${TITLE}\${TITLE}.lnk" "$INSTDIR\${EXE}"
    CreateShortcut "$SMPROGRAMS\${TITLE}\卸载${TITLE}.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${FILE_VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

    ; The window for every user at logon, from Program Files (the same entry 开机启动 writes).
    WriteRegStr HKLM "${RUN_KEY}" "${TITLE}" '"$INSTDIR\${EXE}" -KivSrv 5000'

    Call RegisterService
    Call MakeGroup
    DetailPrint "启动服务 ${SERVICE}"
    !insertmacro Run `"$SYSDIR\sc.exe" start ${SERVICE}`
    ${If} $R9 != 0
        MessageBox MB_OK|MB_ICONEXCLAMATION "服务 ${SERVICE} 未能启动（sc 返回 $R9），请查看 Windows 应用程序日志。" /SD IDOK
    ${EndIf}
SectionEnd

; ---- Uninstallation ----

Section "-un.program"
    SetShellVarContext all
    SetRegView 64
    Call un.StopService
    Call un.CloseWindows
    !insertmacro Run `"$SYSDIR\sc.exe" delete ${SERVICE}`
    DeleteRegKey HKLM "${EVENT_SOURCE_KEY}"
    DeleteRegValue HKLM "${RUN_KEY}" "${TITLE}"
    DeleteRegValue HKCU "${RUN_KEY}" "${TITLE}"
    !include "${FILES_NSH}"
    Delete "$INSTDIR\program-folder"
    Delete "$INSTDIR\setup-folder"
    Delete "$INSTDIR\uninstall.exe"
    Delete "$SMPROGRAMS\${TITLE}\${TITLE}.lnk"
    Delete "$SMPROGRAMS\${TITLE}\卸载${TITLE}.lnk"
    RMDir "$SMPROGRAMS\${TITLE}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    RMDir "$INSTDIR"
SectionEnd

; Everything the program made: setup.ini, data\ (config.ini, srvdbcfg.db, logs, reports, part
; files, downloads) and run\, and the group.
Section /o "un.删除设置、数据、报告和日志" SEC_PURGE
    RMDir /r "$APPDATA\${PLACE_NAME}"
    !insertmacro Run `"$SYSDIR\net.exe" localgroup ${GROUP} /delete`
SectionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/PURGE" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SEC_PURGE} ${SF_SELECTED}
    ${EndIf}
FunctionEnd
