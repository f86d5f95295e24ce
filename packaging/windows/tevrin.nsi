; Tevrin's installer for Windows: a per-user install that needs no
; administrator, under %LOCALAPPDATA%\Programs\Tevrin, with a Start-menu
; shortcut and an entry in Apps & features. The uninstaller removes the
; program, the shortcut and the Run value that "Load on Startup" writes; it
; keeps the settings, as a later install reads them again.
;
;   makensis -DVERSION=1.0.0.14 -DOUTFILE=Tevrin-1.0.0.14-setup.exe
;            [-DEXE32=path\Tevrin.exe] [-DEXE64=path\Tevrin.exe] tevrin.nsi
;
; With both programs, a 64-bit Windows gets the 64-bit one; with one, that one.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include LogicLib.nsh
!include x64.nsh

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef OUTFILE
  !error "OUTFILE is not defined"
!endif
!if ! /FileExists "${EXE32}"
  !if ! /FileExists "${EXE64}"
    !error "neither EXE32 nor EXE64 names a program"
  !endif
!endif

!define PRODUCT "Tevrin"
!define PUBLISHER "Garrund Software Inc."
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tevrin"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; A former install's folder, when it was put elsewhere.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
!if ! /FileExists "${EXE32}"
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "This installer's ${PRODUCT} needs a 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
!endif
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Tevrin"
  SetOutPath "$INSTDIR"
!if /FileExists "${EXE64}"
  !if /FileExists "${EXE32}"
  ${If} ${RunningX64}
    File "/oname=Tevrin.exe" "${EXE64}"
  ${Else}
    File "/oname=Tevrin.exe" "${EXE32}"
  ${EndIf}
  !else
  File "/oname=Tevrin.exe" "${EXE64}"
  !endif
!else
  File "/oname=Tevrin.exe" "${EXE32}"
!endif
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Tevrin.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tevrin.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\Tevrin.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; "Load on Startup"'s value would name a program that is gone.
  DeleteRegValue HKCU "${RUN_KEY}" "Tevrin"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
