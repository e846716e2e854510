; The Windows installer, made by scripts/build-windows.sh with Debian's
; makensis: makensis -DVERSION=V -DPORT=P -DSTAGE=DIR -DOUTFILE=FILE
; windows-installer.nsi, DIR holding the programs and README.txt.
;
; It installs for the current user (in their own programs folder) or, when
; run with the rights for it, for all users (under Program Files, with an
; inbound firewall rule for the server's port). Silent use: /S, with
; /CurrentUser or /AllUsers to choose; the uninstaller takes /S too.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Hexmarch"
!define FIREWALL_RULE "Hexmarch Server"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "Hexmarch"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh

Name "Hexmarch ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "Hexmarch ${VERSION}"
!define MUI_ICON "${STAGE}\..\hexmarch.ico"
!define MUI_UNICON "${STAGE}\..\hexmarch.ico"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Hexmarch"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Hexmarch installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright 2026 The Hexmarch developers; GNU GPL 3 or later"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Hexmarch"
  SetOutPath "$INSTDIR"
  File "${STAGE}\hexmarch.exe"
  File "${STAGE}\hexmarch-server.exe"
  File "${STAGE}\hexmarch-server.com"
  File "${STAGE}\hexmarch-bot.exe"
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Start menu of this user, or of all users (SetShellVarContext by mode).
  CreateShortCut "$SMPROGRAMS\Hexmarch.lnk" "$INSTDIR\hexmarch.exe" "" "$INSTDIR\hexmarch.exe" 0
  CreateShortCut "$SMPROGRAMS\Hexmarch Server.lnk" "$INSTDIR\hexmarch-server.exe" "" "$INSTDIR\hexmarch-server.exe" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Hexmarch"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The Hexmarch developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\hexmarch.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1

  ; Players on other computers reach the server through this rule; only an
  ; installation for all users has the rights to add it.
  ${If} $MultiUser.InstallMode == "AllUsers"
    nsExec::Exec 'netsh advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow protocol=TCP localport=${PORT} program="$INSTDIR\hexmarch-server.exe"'
    Pop $0
    nsExec::Exec 'netsh advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow protocol=TCP localport=${PORT} program="$INSTDIR\hexmarch-server.com"'
    Pop $0
  ${EndIf}
SectionEnd

Section "Uninstall"
  ${If} $MultiUser.InstallMode == "AllUsers"
    nsExec::Exec 'netsh advfirewall firewall delete rule name="${FIREWALL_RULE}"'
    Pop $0
  ${EndIf}
  Delete "$SMPROGRAMS\Hexmarch.lnk"
  Delete "$SMPROGRAMS\Hexmarch Server.lnk"
  Delete "$INSTDIR\hexmarch.exe"
  Delete "$INSTDIR\hexmarch-server.exe"
  Delete "$INSTDIR\hexmarch-server.com"
  Delete "$INSTDIR\hexmarch-bot.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
