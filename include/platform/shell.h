/* The shell services of the platform: the open-file dialog (GetOpenFileName), sound
 * (sndPlaySound) and help (WinHelp).
 *
 * Paths are DOS paths through the drive map (dos_paths.h), texts are bytes in code page
 * 1251. On the Qt backend the calls show a Qt file dialog, play through Qt Multimedia and
 * open a help window; headless they are only recorded (shell_calls below), and the open-file
 * dialog is answered by the handler a test or a scripted run installs (on_open_file), else
 * cancelled. A handler, when installed, answers on both backends.
 *
 * Help documents are HTML files shipped beside the program: the help file "NAME.HLP" is the
 * directory "NAME.help" beside it (a bare name: beside the program), holding index.html
 * and topic-N.html for context number N. */
#pragma once

#include "platform/window.h"

PLATFORM_BEGIN_DECLS

/* ---- Open-file dialog ---- */
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000

/* CommDlgExtendedError */
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

typedef UINT (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFN {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;       /* "Text (*.txt)\0*.txt\0All\0*.*\0\0" */
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;       /* 1-based; 0 uses the custom filter, none: the first pair */
  LPSTR lpstrFile;          /* in: the initial file name; out: the chosen full path */
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;     /* out: name and extension only */
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;         /* out: offset of the name in lpstrFile */
  WORD nFileExtension;      /* out: offset of the extension (after the dot), or 0 */
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
} OPENFILENAME;

/* TRUE with the chosen path in lpstrFile; FALSE when cancelled or on an error
 * (CommDlgExtendedError tells which; 0 for a cancel). */
PLATFORM_EXPORT BOOL GetOpenFileName(OPENFILENAME* ofn);
PLATFORM_EXPORT DWORD CommDlgExtendedError(void);

/* ---- Sound ---- */
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010

/* Plays a WAV file (a DOS path); NULL stops the sound playing. Playing is always
 * asynchronous here. FALSE when the file does not exist or is not a WAV file; a machine
 * without an audio device plays silently and answers TRUE. */
PLATFORM_EXPORT BOOL sndPlaySound(LPCSTR sound, UINT flags);

/* ---- Help ---- */
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_CONTEXTPOPUP 0x0008

/* Opens the help file at its index (HELP_INDEX) or at context number data (HELP_CONTEXT,
 * HELP_CONTEXTPOPUP); HELP_QUIT closes the help window. TRUE when the help window could be
 * asked to show it: a missing document is reported by the help window itself. */
PLATFORM_EXPORT BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, DWORD data);

PLATFORM_END_DECLS

#ifdef __cplusplus
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace shell {

/* What GetOpenFileName was asked, read from OPENFILENAME. */
struct OpenFileRequest {
  HWND owner = 0;
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters; /* description, pattern(s) "*.exe;*.com" */
  int filter_index = 0;          /* 0-based into filters */
  std::string initial_directory; /* DOS path, may be empty */
  std::string initial_file;
  DWORD flags = 0;
};

/* A call of GetOpenFileName, sndPlaySound or WinHelp, in the order they were made. */
struct Call {
  enum class Kind { OpenFile, Sound, Help };
  Kind kind;
  OpenFileRequest open_file;  /* OpenFile */
  std::string result;         /* OpenFile: the DOS path chosen, empty when cancelled */
  std::string path;           /* Sound: the DOS path or ""; Help: the help file as given */
  UINT flags = 0;             /* Sound: SND_*; Help: the command */
  DWORD data = 0;             /* Help: the context number */
  std::string document;       /* Help: the host path of the HTML document it stands for */
  bool found = false;         /* Sound, Help: the file or document exists */
};
PLATFORM_EXPORT std::vector<Call> calls();
PLATFORM_EXPORT void clear_calls();

/* Answers the open-file dialog: the DOS path to return, or nullopt for Cancel. The newest
 * handler answers; removing happens when the returned object goes. */
using OpenFileHandler = std::function<std::optional<std::string>(const OpenFileRequest&)>;
class PLATFORM_EXPORT OpenFileRegistration {
 public:
  OpenFileRegistration() = default;
  explicit OpenFileRegistration(int id) : id_(id) {}
  OpenFileRegistration(OpenFileRegistration&& o) noexcept : id_(o.id_) { o.id_ = 0; }
  OpenFileRegistration& operator=(OpenFileRegistration&& o) noexcept;
  ~OpenFileRegistration();
  OpenFileRegistration(const OpenFileRegistration&) = delete;
  OpenFileRegistration& operator=(const OpenFileRegistration&) = delete;

 private:
  int id_ = 0;
};
[[nodiscard]] PLATFORM_EXPORT OpenFileRegistration on_open_file(OpenFileHandler handler);

/* The HTML document WinHelp shows for a help file, command and context number (host path),
 * or empty when the help file's name cannot name one. */
PLATFORM_EXPORT std::string help_document(const std::string& help_file, UINT command, DWORD data);

}  // namespace shell
}  // namespace platform
#endif
