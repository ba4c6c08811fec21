; The Windows installer of the Vistemar PC programs.
;
; How this works: .ci/cross-build runs makensis on this file (read as
; UTF-8) with
;   VERSION  the project's version, e.g. 2.0.0
;   STAGE    the folder holding Vist_Link.exe, Vist_COM.exe, README_RU.txt
;            and the user's guide (guide\index.html, guide.css, img\*.png,
;            img\windows\*.png)
;            (its files are named with "/", which makensis takes on Windows
;            and, unlike "\" between folders, on Linux too)
;   ICON     the programs' icon (.ico)
;   OUTFILE  the installer to write
; The installer puts the x86-64 programs, README_RU.txt and the guide into
; Program Files\Vistemar (administrator rights: the folder is the same for
; every user), creates the working folder Documents\Vistemar of the user
; who installs, and that user's Start-menu folder "Vistemar" with
; "Vist_Link", "Vist_COM (командная строка)", a console with the
; programs on its PATH, and "Руководство Vistemar", the user's guide (F1 in
; the window opens the same file).  The two programs start in the working
; folder, where they write the received catalogues, their copies and
; LogFile.txt (Program Files is not writable for them).  The uninstaller is listed in
; "Programs and Features"; it removes the program files, the shortcuts and
; that entry, and leaves the working folder and every file in it alone.
; /S installs and uninstalls without a question.
;
; Installing over an installed version (found by its entry in "Programs
; and Features") replaces it in place: the programs go into the folder the
; entry names (the folder page shows it and cannot change it), the entry is
; written again with the new version, and the shortcuts are made again
; under the same names (those of an installing user other than the one
; before are moved to this user's Start menu).  Nothing of the user's is
; touched: the working folder, and the window's remembered settings in
; AppData\Roaming\vistemar, which no installer or uninstaller writes.
; A running Vist_Link.exe of the installed folder holds its file: the
; installer and the uninstaller find out by opening the file for writing,
; before they change anything and again before the files are written.
; Interactively they ask the user to close the program (Retry / Cancel);
; silently (/S) they write nothing and end with exit code 2, since closing
; the window for the user could cut a transfer to the instrument.

; A 64-bit installer for 64-bit programs: it sees the 64-bit Program Files
; and registry as they are.  (32-bit Windows cannot start it; its users take
; the zip.)
Target amd64-unicode
SetCompressor /SOLID lzma
; The name Vistemar-setup-x64.exe is the one users look for; the manifest
; that makensis writes asks for administrator rights itself, so Windows
; need not guess from the name.
!pragma warning disable 9000

!include MUI2.nsh
!include LogicLib.nsh
!include WinMessages.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vistemar"
!define WORK_FOLDER "$DOCUMENTS\Vistemar"
!define MENU_FOLDER "$SMPROGRAMS\Vistemar"
!define LINK_SHORTCUT "Vist_Link.lnk"
!define COM_SHORTCUT "Vist_COM (командная строка).lnk"
!define GUIDE_SHORTCUT "Руководство Vistemar.lnk"
; The exit code of an install or uninstall stopped because Vist_Link runs.
!define EXIT_LINK_RUNS 2

; The version installed before this installer ran ("" when none was).
Var OldVersion

Name "Vistemar"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vistemar"
RequestExecutionLevel admin
; Sharp text on screens scaled above 100 %.
ManifestDPIAware true
BrandingText "Vistemar ${VERSION}"
; The folder page shows no disk space: the programs take a few megabytes,
; and a line that changes with the machine would change the page's
; picture in the user's guide.
SpaceTexts none

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_TEXT "Программы Vistemar установлены.$\r$\n$\r$\nМеню «Пуск», папка Vistemar: Vist_Link, Vist_COM (командная строка) и «Руководство Vistemar» — как работать, по шагам с картинками (в окне Vist_Link его открывает клавиша F1).$\r$\n$\r$\nКаталоги и протокол LogFile.txt сохраняются в папке$\r$\n${WORK_FOLDER}"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowUpgradeFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "Vistemar"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка программ Vistemar"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "Vistemar PC tools developers"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "© 2018-2026 Vistemar PC tools developers"

; Removes the three shortcuts and their folder $0 (left if it holds more).
!macro REMOVE_SHORTCUTS
  Delete "$0\${LINK_SHORTCUT}"
  Delete "$0\${COM_SHORTCUT}"
  Delete "$0\${GUIDE_SHORTCUT}"
  RMDir "$0"
!macroend

; Returns when $INSTDIR\Vist_Link.exe is not running (or not there);
; otherwise asks the user to close it, and ends the (un)installer with
; EXIT_LINK_RUNS on Cancel or when silent.
!macro REQUIRE_LINK_CLOSED un
Function ${un}RequireLinkClosed
  ${IfNot} ${FileExists} "$INSTDIR\Vist_Link.exe"
    Return
  ${EndIf}
  try_again:
  ClearErrors
  ; A running program's file cannot be opened for writing; "a" leaves its
  ; content as it is.
  FileOpen $0 "$INSTDIR\Vist_Link.exe" a
  ${IfNot} ${Errors}
    FileClose $0
    Return
  ${EndIf}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Программа Vist_Link запущена.$\r$\n$\r$\nЗакройте окно Vist_Link (если идёт обмен с прибором, дождитесь его конца) и нажмите «Повтор».$\r$\n«Отмена» — прервать, ничего не меняя." \
      /SD IDCANCEL IDRETRY try_again
  SetErrorLevel ${EXIT_LINK_RUNS}
  Quit
FunctionEnd
!macroend
!insertmacro REQUIRE_LINK_CLOSED ""
!insertmacro REQUIRE_LINK_CLOSED "un."

; An installed version is replaced where it is.
Function .onInit
  ReadRegStr $OldVersion HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
  Call RequireLinkClosed
FunctionEnd

; On an upgrade the folder page names the installed version and keeps its
; folder: the edit field and "Обзор..." are disabled.
Function ShowUpgradeFolder
  ${If} $OldVersion == ""
    Return
  ${EndIf}
  FindWindow $0 "#32770" "" $HWNDPARENT
  GetDlgItem $1 $0 1006
  SendMessage $1 ${WM_SETTEXT} 0 "STR:Установленная версия $OldVersion будет заменена версией ${VERSION} в той же папке. Рабочая папка ${WORK_FOLDER} и настройки Vist_Link сохранятся."
  GetDlgItem $1 $0 1019
  EnableWindow $1 0
  GetDlgItem $1 $0 1001
  EnableWindow $1 0
FunctionEnd

Section "Vistemar"
  ; Vist_Link may have been started since the installer was.
  Call RequireLinkClosed
  ; Shortcuts of the user who installed before, when that was another user.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "StartMenuFolder"
  ${If} $0 != ""
  ${AndIf} $0 != "${MENU_FOLDER}"
    !insertmacro REMOVE_SHORTCUTS
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${STAGE}/Vist_Link.exe"
  File "${STAGE}/Vist_COM.exe"
  File "${STAGE}/README_RU.txt"
  SetOutPath "$INSTDIR\guide"
  File "${STAGE}/guide/index.html"
  File "${STAGE}/guide/guide.css"
  SetOutPath "$INSTDIR\guide\img"
  ; The pictures of an older guide go; the new set is the one the page names.
  Delete "$INSTDIR\guide\img\*.png"
  File "${STAGE}/guide/img/*.png"
  ; The installer's own pages, as Windows draws them.
  SetOutPath "$INSTDIR\guide\img\windows"
  Delete "$INSTDIR\guide\img\windows\*.png"
  File "${STAGE}/guide/img/windows/*.png"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The working folder; a shortcut starts in the output folder of the
  ; moment it is made.
  CreateDirectory "${WORK_FOLDER}"
  SetOutPath "${WORK_FOLDER}"
  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\${LINK_SHORTCUT}" "$INSTDIR\Vist_Link.exe" "" \
      "$INSTDIR\Vist_Link.exe" 0 SW_SHOWNORMAL "" "Каталог кабелей прибора Vistemar"
  CreateShortcut "${MENU_FOLDER}\${COM_SHORTCUT}" "$SYSDIR\cmd.exe" \
      '/k "set "PATH=$INSTDIR;%PATH%" & Vist_COM.exe"' \
      "$INSTDIR\Vist_COM.exe" 0 SW_SHOWNORMAL "" "Командная строка для Vist_COM"
  CreateShortcut "${MENU_FOLDER}\${GUIDE_SHORTCUT}" "$INSTDIR\guide\index.html" "" \
      "" 0 SW_SHOWNORMAL "" "Как работать с программами Vistemar: шаги с картинками"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vistemar"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Vistemar PC tools developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Vist_Link.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ; The Start-menu folder of the user who installed, for an uninstall by
  ; another administrator.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "StartMenuFolder" "${MENU_FOLDER}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" 4096
SectionEnd

Function un.onInit
  Call un.RequireLinkClosed
FunctionEnd

Section "Uninstall"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "StartMenuFolder"
  ${If} $0 == ""
    StrCpy $0 "${MENU_FOLDER}"
  ${EndIf}
  !insertmacro REMOVE_SHORTCUTS
  Delete "$INSTDIR\Vist_Link.exe"
  Delete "$INSTDIR\Vist_COM.exe"
  Delete "$INSTDIR\README_RU.txt"
  Delete "$INSTDIR\guide\img\windows\*.png"
  RMDir "$INSTDIR\guide\img\windows"
  Delete "$INSTDIR\guide\img\*.png"
  RMDir "$INSTDIR\guide\img"
  Delete "$INSTDIR\guide\index.html"
  Delete "$INSTDIR\guide\guide.css"
  RMDir "$INSTDIR\guide"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder is removed: nothing that was not installed goes.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The working folder (Documents\Vistemar) stays as it is, with the
  ; user's catalogues and logs, and so do the window's settings.
SectionEnd
