; The installer of Orvane for one user: no administrator rights, the program in the user's
; own programs folder, the tarnwell-orvane: link scheme, a Start-menu shortcut and an entry
; in the list of installed programs, all under the user's own keys, and an uninstaller that
; removes all of it again (the user's settings and sign-in stay in the user's data folders).
;
; Built by installer.cmake with:
;   makensis -DVERSION=2.5.2 -DPROGRAM_FILE=<tarnwell-orvane.exe> -DLOADER_FILE=<WebView2Loader.dll>
;            -DICON_FILE=<program icon .ico> -DOUTPUT_FILE=<setup .exe> orvane.nsi
;
; Arguments, besides NSIS's own /S (silent) and /D=<folder> (the install folder, last):
;   /P       passive: the progress only, no question; the window closes when it is done
;   /R       starts the program when the installation succeeded, with the arguments after /ARGS
;   /UPDATE  an update of the installed program: into the folder it is installed in (whatever
;            /D says), no pages but the progress, the user's data untouched
;   /ARGS    ends the installer's arguments; the rest of the command line, as it is, is the
;            program's own (each argument quoted by the Windows command-line rules)
; A running Orvane is waited for (30 seconds) before its files are replaced; an installer with
; pages then asks the user to close it, a silent or passive one gives up with exit code 2.

!ifndef VERSION | PROGRAM_FILE | LOADER_FILE | ICON_FILE | OUTPUT_FILE
  !error "makensis needs -DVERSION, -DPROGRAM_FILE, -DLOADER_FILE, -DICON_FILE and -DOUTPUT_FILE"
!endif

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Orvane"
!define PUBLISHER "tarnwell"
!define PROGRAM_EXE "tarnwell-orvane.exe"
!define SCHEME "tarnwell-orvane"
!define SCHEME_KEY "Software\Classes\${SCHEME}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.tarnwell.quickactions"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; How long a running program is waited for: this many rounds of 250 ms (tests make it shorter).
!ifndef WAIT_ROUNDS
  !define WAIT_ROUNDS 120
!endif

Name "${PRODUCT}"
OutFile "${OUTPUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1031 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1031 "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

Var Passive      ; 1: /P
Var Relaunch     ; 1: /R
Var Update       ; 1: /UPDATE
Var ProgramArgs  ; the command line after /ARGS

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWithoutPages
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWithoutPages
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_EXE}"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "German"

; The installer's parameters $R0 split at its own " /ARGS" (a word of its own): $R1 the
; installer's part, $R2 the program's part as it is.
Function SplitArguments
  Push $R3
  Push $R4
  Push $R5
  StrCpy $R0 " $R0"
  StrLen $R3 $R0
  StrCpy $R4 0
  StrCpy $R1 $R0
  StrCpy $R2 ""
  ${DoWhile} $R4 < $R3
    StrCpy $R5 $R0 6 $R4
    ${If} $R5 == " /ARGS"
      IntOp $R5 $R4 + 6
      StrCpy $R5 $R0 1 $R5
      ${If} $R5 == ""
      ${OrIf} $R5 == " "
        StrCpy $R1 $R0 $R4
        IntOp $R5 $R4 + 7
        StrCpy $R2 $R0 "" $R5
        ${Break}
      ${EndIf}
    ${EndIf}
    IntOp $R4 $R4 + 1
  ${Loop}
  Pop $R5
  Pop $R4
  Pop $R3
FunctionEnd

; Sets $R3 to 1 when the switch $R4 (as "/P") is among the installer's arguments $R1, else 0.
Function HasSwitch
  ClearErrors
  ${GetOptions} $R1 $R4 $R5
  ${If} ${Errors}
  ${OrIf} $R5 != ""
    StrCpy $R3 0
  ${Else}
    StrCpy $R3 1
  ${EndIf}
FunctionEnd

!macro READ_SWITCH name var
  StrCpy $R4 "${name}"
  Call HasSwitch
  StrCpy ${var} $R3
!macroend

Function .onInit
  ${GetParameters} $R0
  Call SplitArguments
  StrCpy $ProgramArgs $R2
  !insertmacro READ_SWITCH "/P" $Passive
  !insertmacro READ_SWITCH "/R" $Relaunch
  !insertmacro READ_SWITCH "/UPDATE" $Update
  ${If} $Update == 1
    ; Where the program is installed, never where the command line points.
    ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 == ""
      StrCpy $R0 "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${EndIf}
    StrCpy $INSTDIR $R0
  ${EndIf}
FunctionEnd

Function SkipWithoutPages
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

; Waits until the program file in $INSTDIR can be written, that is until no Orvane runs from
; it: the updater's program ends right after it started this installer.
!macro WAIT_FOR_PROGRAM un
Function ${un}WaitForProgram
  IfFileExists "$INSTDIR\${PROGRAM_EXE}" 0 free
  StrCpy $R8 0
  again:
    ClearErrors
    FileOpen $R9 "$INSTDIR\${PROGRAM_EXE}" a
    IfErrors 0 opened
    IntOp $R8 $R8 + 1
    ${If} $R8 < ${WAIT_ROUNDS}
      Sleep 250
      Goto again
    ${EndIf}
    ${If} ${Silent}
    ${OrIf} $Passive == 1
      DetailPrint "${PRODUCT} läuft noch und kann nicht ersetzt werden."
      SetErrorLevel 2
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} läuft noch. Bitte schließen Sie ${PRODUCT} und wählen Sie dann »Wiederholen«." IDRETRY retry
    SetErrorLevel 2
    Quit
  retry:
    StrCpy $R8 0
    Goto again
  opened:
    FileClose $R9
  free:
FunctionEnd
!macroend
!insertmacro WAIT_FOR_PROGRAM ""
!insertmacro WAIT_FOR_PROGRAM "un."

Section "Orvane" Program
  SectionIn RO
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    SetAutoClose true
  ${EndIf}
  Call WaitForProgram
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM_EXE}" "${PROGRAM_FILE}"
  File "/oname=WebView2Loader.dll" "${LOADER_FILE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The link scheme: Windows starts the program with the link as its one argument.
  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:${PRODUCT} protocol"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\DefaultIcon" "" "$INSTDIR\${PROGRAM_EXE},0"
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\${PROGRAM_EXE}" "%1"'

  CreateShortCut "${SHORTCUT}" "$INSTDIR\${PROGRAM_EXE}" "" "$INSTDIR\${PROGRAM_EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  IntFmt $R0 "0x%08X" $R0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $R0
SectionEnd

Function .onInstSuccess
  ${If} $Relaunch == 1
    ; The program's arguments are quoted already: the command line goes on as it came.
    Exec '"$INSTDIR\${PROGRAM_EXE}" $ProgramArgs'
  ${EndIf}
FunctionEnd

; The uninstaller knows NSIS's /S only.
Function un.onInit
  StrCpy $Passive 0
  StrCpy $Update 0
FunctionEnd

Section "Uninstall"
  Call un.WaitForProgram
  Delete "${SHORTCUT}"
  ; The scheme only while it is this installation's: another one may have taken it since.
  ReadRegStr $R0 HKCU "${SCHEME_KEY}\shell\open\command" ""
  ${If} $R0 == '"$INSTDIR\${PROGRAM_EXE}" "%1"'
    DeleteRegKey HKCU "${SCHEME_KEY}"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${PROGRAM_EXE}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: the folder may be one the user chose, with files of the user's own.
  RMDir "$INSTDIR"
SectionEnd
