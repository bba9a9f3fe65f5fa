; Setup for the add-in: copies its four files into one folder under Program Files, registers
; Pelorin.dll through its DllRegisterServer and lists the add-in among the installed programs.
; One installer per architecture, each a program of that architecture (the 64-bit one loads the
; 64-bit DLL to register it). Built by installer/CMakeLists.txt:
;   makensis -DARCH=x64|x86 -DVERSION=1.2.3 -DFILE_VERSION=1.2.3.0 -DBIN_DIR=<build>/bin -DOUT_FILE=<exe> PelorinSetup.nsi
; Both run silently with /S; the exit code then tells the outcome (0 done, 2 failed or cancelled,
; 740 not run as an administrator).

;
; Unicode: folder names of any script, on the command line (/D=), in the registry and on the disk.
Unicode true

!ifndef ARCH | VERSION | FILE_VERSION | BIN_DIR | OUT_FILE
  !error "define ARCH, VERSION, FILE_VERSION, BIN_DIR and OUT_FILE"
!endif
!if "${ARCH}" == "x64"
  Target amd64-unicode
  !define PROGRAM_FILES "$PROGRAMFILES64"
  !define BITS "64-bit"
!else if "${ARCH}" == "x86"
  Target x86-unicode
  ; On 64-bit Windows this is "Program Files (x86)", and the registry is the 32-bit view that a
  ; 32-bit Solid Edge reads.
  !define PROGRAM_FILES "$PROGRAMFILES32"
  !define BITS "32-bit"
!else
  !error "ARCH is x64 or x86, not ${ARCH}"
!endif

!include LogicLib.nsh

!define PRODUCT "Pelorin for Solid Edge"
!define PUBLISHER "TALMIR"
!define UNINSTALLER "Uninstall.exe"
; The entry in the system's list of installed programs, in this program's own registry view.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelorin"
!define ERROR_ELEVATION_REQUIRED 740
!define TOKEN_QUERY 8
!define TokenElevation 20

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} (${BITS}) Setup"
UninstallCaption "${PRODUCT} ${VERSION} (${BITS}) Uninstall"
OutFile "${OUT_FILE}"
InstallDir "${PROGRAM_FILES}\Pelorin"
RequestExecutionLevel admin
ManifestDPIAware true
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${BITS} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

; The files this setup installs, and so the only files its uninstaller deletes.
!macro ForEachInstalledFile action
  !insertmacro ${action} "Pelorin.dll"
  !insertmacro ${action} "TLMIO.dll"
  !insertmacro ${action} "TLMGUI.dll"
  !insertmacro ${action} "Pelorin.chm"
!macroend

Var Upgrading   ; 1 when an installation exists: it is upgraded in place, in its own folder

; ---------------------------------------------------------------------------------------------
; Administrator rights, for Setup and the uninstaller alike: both write to Program Files and to
; the machine's registry. A standard user, or an administrator whose program was started without
; elevation, gets a message and the exit code ERROR_ELEVATION_REQUIRED.
!macro DefineRequireAdministrator prefix doing
Function ${prefix}RequireAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    ; Under UAC the account type is read from the user, not from this process's token.
    System::Call 'advapi32::OpenProcessToken(p -1, i ${TOKEN_QUERY}, *p .r1) i .r2'
    ${If} $2 <> 0
      System::Call 'advapi32::GetTokenInformation(p r1, i ${TokenElevation}, *i .r3, i 4, *i .r4) i .r2'
      System::Call 'kernel32::CloseHandle(p r1)'
      ${If} $2 <> 0
      ${AndIf} $3 = 0
        StrCpy $0 "not elevated"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "${doing} ${PRODUCT} needs administrator rights: it writes to \
        the Program Files folder and registers the add-in for every user of this computer.$\r$\n$\r$\n\
        Start it again with Run as administrator." /SD IDOK
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DefineRequireAdministrator "" "Installing"
!insertmacro DefineRequireAdministrator "un." "Removing"

; ---------------------------------------------------------------------------------------------
; Setup

Page directory SkipWhenUpgrading "" CheckFolderHoldsNoneOfOurNames
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  Call RequireAdministrator
  ; An existing installation is upgraded where it is, whatever folder was asked for.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
    StrCpy $Upgrading 1
  ${Else}
    StrCpy $Upgrading 0
  ${EndIf}
FunctionEnd

Function SkipWhenUpgrading
  ${If} $Upgrading = 1
    Abort
  ${EndIf}
FunctionEnd

; A folder that already holds a file of one of our names holds someone else's file (another
; program's TLMIO.dll, a copy installed by hand): Setup would overwrite it, and the uninstaller
; later delete it. $0 is set to the first such name, or emptied.
!macro FindForeignFile name
  ${If} $0 == ""
  ${AndIf} ${FileExists} "$INSTDIR\${name}"
    StrCpy $0 "${name}"
  ${EndIf}
!macroend
Function FindFileOfOurs
  StrCpy $0 ""
  ${If} $Upgrading = 0
    !insertmacro ForEachInstalledFile FindForeignFile
    !insertmacro FindForeignFile "${UNINSTALLER}"
  ${EndIf}
FunctionEnd

!define FOREIGN_FILE_MESSAGE "The folder $INSTDIR already holds a file named $0 that this Setup \
    did not install. Setup does not overwrite it: choose another folder."

Function CheckFolderHoldsNoneOfOurNames
  Call FindFileOfOurs
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "${FOREIGN_FILE_MESSAGE}"
    Abort
  ${EndIf}
FunctionEnd

; A file in use (Solid Edge running with the add-in loaded) cannot be replaced: the user may close
; Solid Edge and retry; otherwise Setup stops, and says so, rather than leave an old file.
!macro InstallFile name
  ${Do}
    ClearErrors
    File "${BIN_DIR}\${name}"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Setup cannot write $INSTDIR\${name}: it is in use \
        or the folder cannot be written.$\r$\n$\r$\nClose Solid Edge and choose Retry, or Cancel \
        to stop." /SD IDCANCEL IDRETRY +2
    Abort "$INSTDIR\${name} could not be written."
  ${Loop}
!macroend

Section "Pelorin for Solid Edge" SecAddIn
  Call FindFileOfOurs
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONSTOP "${FOREIGN_FILE_MESSAGE}" /SD IDOK
    Abort "${FOREIGN_FILE_MESSAGE}"
  ${EndIf}

  SetOutPath "$INSTDIR"
  ; "try": a file that cannot be written sets the error flag instead of NSIS's own prompt.
  SetOverwrite try
  !insertmacro ForEachInstalledFile InstallFile
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The entry first, so that whatever happens next the files can be removed again.
  SectionGetSize ${SecAddIn} $1
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} (${BITS})"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ClearErrors
  RegDLL "$INSTDIR\Pelorin.dll"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\Pelorin.dll could not be registered, so Solid Edge will \
        not find the add-in. Its files stay in $INSTDIR; remove them with ${PRODUCT} in the list \
        of installed programs." /SD IDOK
    Abort "Pelorin.dll could not be registered."
  ${EndIf}
SectionEnd

; ---------------------------------------------------------------------------------------------
; Uninstaller. It runs from a temporary copy with $INSTDIR set to the folder it was started from.

Function un.onInit
  Call un.RequireAdministrator
  ; Only the installation that the list of installed programs records is removed: a copy of the
  ; uninstaller elsewhere must not delete files of our names that lie beside it.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIf} $0 != $INSTDIR
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR holds no installation of ${PRODUCT} (${BITS}) that this \
        computer has a record of. Nothing was removed." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

!macro DeleteInstalledFile name
  Delete "$INSTDIR\${name}"
!macroend

Section "Uninstall"
  ; While the DLL is still there: it removes its own registry entries.
  ClearErrors
  UnRegDLL "$INSTDIR\Pelorin.dll"
  ${If} ${Errors}
  ${AndIf} ${FileExists} "$INSTDIR\Pelorin.dll"
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\Pelorin.dll could not be unregistered, so nothing was \
        removed: Solid Edge would otherwise look for an add-in that is gone. Run Setup again to \
        repair the installation, then remove it." /SD IDOK
    Abort "Pelorin.dll could not be unregistered."
  ${EndIf}

  !insertmacro ForEachInstalledFile DeleteInstalledFile
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Removed only when empty: whatever else lies there is not ours.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
