; The Windows installer of Tressel, built by scripts/build-windows.sh with Debian's
; makensis. It installs for the current user only, into
; %LOCALAPPDATA%\Programs\Tressel, so it never asks for administrator rights. It
; puts the English module Tressel.ENU beside the program, hidden and system as the
; program itself writes it: the English windows appear when the module lies beside
; Tressel.exe, and a first start from the install folder then needs no restart.
;
; Silent install: tressel-<version>-setup.exe /S [/D=<folder>]
; Silent removal: "<folder>\Uninstall.exe" /S
;
; Given on the command line (-D...):
;   VERSION      the four-part file version, e.g. 1.3.0.0
;   FILE_LIST    the generated include with the macros TresselInstallFiles and
;                TresselRemoveFiles (every file of the program folder)
;   MODULE_FILE  the English module
;   ICON_FILE    the program icon
;   OUT_FILE     the installer to write

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef FILE_LIST
  !error "FILE_LIST is not defined"
!endif
!ifndef MODULE_FILE
  !error "MODULE_FILE is not defined"
!endif
!ifndef ICON_FILE
  !error "ICON_FILE is not defined"
!endif
!ifndef OUT_FILE
  !error "OUT_FILE is not defined"
!endif

Unicode true
; A 64-bit installer for a 64-bit program: it starts only where the program can run.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user

!define PRODUCT "Tressel"
!define PUBLISHER "tressel.test"
!define WEB_ADDRESS "https://tressel.test/"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tressel"
; Explorer's verb on folders and on a folder's background, for this user only.
!define FOLDER_VERB_KEY "Software\Classes\Directory\shell\Tressel"
!define BACKGROUND_VERB_KEY "Software\Classes\Directory\Background\shell\Tressel"
; The verb's and Send To's names in the windows' language: English where the user's
; display language is English (United States), Persian everywhere else.
!define FOLDER_VERB_EN "Copy files into every subfolder with Tressel"
!define FOLDER_VERB_FA "کپی فایل‌ها در همهٔ زیرپوشه‌ها با Tressel"
!define SEND_TO_EN "Add to Tressel's files"
!define SEND_TO_FA "افزودن به فایل‌های Tressel"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; A later install goes where the earlier one went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "${FILE_LIST}"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartTressel

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the default; Persian is taken when it is the user's.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Farsi"

LangString NeedsWindows10 ${LANG_ENGLISH} "${PRODUCT} needs 64-bit Windows 10 or later."
LangString NeedsWindows10 ${LANG_FARSI} "${PRODUCT} به ویندوز ۱۰ یا جدیدتر، ۶۴ بیتی، نیاز دارد."

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright 2026 Arash Karimi; GPL-3.0-or-later"

Function .onInit
  ; Qt 6, on which the window is built, runs on Windows 10 and later.
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_ICONSTOP|MB_OK "$(NeedsWindows10)" /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Section "${PRODUCT}" ProgramSection
  SectionIn RO
  !insertmacro TresselInstallFiles

  ; A hidden or system file cannot be replaced by a plain one, so an earlier
  ; install's module is made plain first.
  SetOutPath "$INSTDIR"
  SetFileAttributes "$INSTDIR\Tressel.ENU" NORMAL
  ClearErrors
  File "/oname=Tressel.ENU" "${MODULE_FILE}"
  SetFileAttributes "$INSTDIR\Tressel.ENU" HIDDEN|SYSTEM

  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The shortcut starts the program in its own folder ($OUTDIR), where the module
  ; lies, so no start from the menu writes a module anywhere else.
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Tressel.exe" "" "$INSTDIR\Tressel.exe" 0

  ; Explorer starts one process per selected folder for a verb: the first opens the
  ; window, the others hand their folders to it. Send To starts one with every file.
  System::Call 'kernel32::GetUserDefaultUILanguage() i .r0'
  ${If} $0 = 1033
    StrCpy $1 "${FOLDER_VERB_EN}"
    StrCpy $2 "${SEND_TO_EN}"
  ${Else}
    StrCpy $1 "${FOLDER_VERB_FA}"
    StrCpy $2 "${SEND_TO_FA}"
  ${EndIf}
  WriteRegStr HKCU "${FOLDER_VERB_KEY}" "" "$1"
  WriteRegStr HKCU "${FOLDER_VERB_KEY}" "Icon" "$INSTDIR\Tressel.exe,0"
  WriteRegStr HKCU "${FOLDER_VERB_KEY}\command" "" '"$INSTDIR\Tressel.exe" "%1"'
  WriteRegStr HKCU "${BACKGROUND_VERB_KEY}" "" "$1"
  WriteRegStr HKCU "${BACKGROUND_VERB_KEY}" "Icon" "$INSTDIR\Tressel.exe,0"
  WriteRegStr HKCU "${BACKGROUND_VERB_KEY}\command" "" '"$INSTDIR\Tressel.exe" "%V"'
  ; Started in the program's folder, where the module lies.
  CreateShortCut "$SENDTO\$2.lnk" "$INSTDIR\Tressel.exe" "" "$INSTDIR\Tressel.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tressel.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${WEB_ADDRESS}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function StartTressel
  ; Started from its own folder, as the shortcut does.
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\Tressel.exe"'
FunctionEnd

Section "Uninstall"
  !insertmacro TresselRemoveFiles
  SetFileAttributes "$INSTDIR\Tressel.ENU" NORMAL
  Delete "$INSTDIR\Tressel.ENU"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${FOLDER_VERB_KEY}"
  DeleteRegKey HKCU "${BACKGROUND_VERB_KEY}"
  ; Under either name: the display language may have changed since the install.
  Delete "$SENDTO\${SEND_TO_EN}.lnk"
  Delete "$SENDTO\${SEND_TO_FA}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
