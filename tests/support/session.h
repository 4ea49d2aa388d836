// Scripted answers for every modal question, and a record of what was asked.
// Tests and the session driver install it in place of the real dialogs.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cl_app.h"
#include "cl_dialogs.h"

struct AskedDialog {
  cl::DialogKind kind;
  std::string title;  // as the program shows it (ANSI, GBK)
  std::string text;
  UINT flags;
  HWND owner;
  std::string value;  // input box default text
};

class ScriptedDialogs {
public:
  ScriptedDialogs();   // installs itself as the dialog hook
  ~ScriptedDialogs();  // removes the hook

  // Answers, used in order; a question with none queued gets the default:
  // message boxes IDOK (IDYES for Yes/No), other dialogs cancelled, modal
  // forms closed with mrOk without being shown.
  void QueueButton(int id);          // next message box
  void QueueText(const std::string& text, bool accepted = true);  // input box, save, folder
  void QueueFiles(const std::vector<std::string>& files);         // open dialog
  // Drops the texts, file lists and forms no question took (a command that
  // asked nothing).
  void DropQueuedAnswers() {
    texts_.clear();
    files_.clear();
    modals_.clear();
  }
  void QueueModal(int result);       // next modal form (DialogAnswer::kRunReal shows it)
  // Next modal form: the action fills and closes it as a user would (the
  // form is not shown) and returns its modal result.
  void QueueModalAction(std::function<int(cl::TForm*)> action);
  // Modal forms that are always shown for real (the progress dialog).
  std::vector<const cl::TForm*> realForms;
  // Kinds of the system's dialogs that run for real (RealDialogAnswer fills them).
  std::vector<cl::DialogKind> realKinds;

  // Workers ask from their own threads: read asked through Asked() while one
  // may be running.
  std::vector<AskedDialog> asked;
  std::vector<AskedDialog> Asked();
  // Called for each question as it is asked (the driver prints them), one
  // question at a time.
  std::function<void(const AskedDialog&)> onAsked;

private:
  cl::DialogAnswer Answer(const cl::DialogRequest& req);
  CRITICAL_SECTION lock_;
  std::deque<int> buttons_;
  std::deque<std::pair<std::string, bool>> texts_;
  std::deque<std::vector<std::string>> files_;
  std::deque<std::function<int(cl::TForm*)>> modals_;
};

// Presses keys as the user would once form runs modally: with the form
// active, each key message is posted, in turn, to the window that has the
// keyboard focus (with kShift added, Shift is held down for it). A form that
// the keys left open is ended at the loop's next idle moment with kLeftOpen,
// so a key that does nothing fails a test instead of hanging it.
class KeyInModalLoop {
public:
  static constexpr int kLeftOpen = 99;
  static constexpr WPARAM kShift = 0x10000;
  KeyInModalLoop(cl::TForm& form, std::vector<WPARAM> keys);
  KeyInModalLoop(cl::TForm& form, WPARAM key) : KeyInModalLoop(form, std::vector<WPARAM>{key}) {}
  ~KeyInModalLoop();
  HWND Target() const { return targets_.empty() ? nullptr : targets_.front(); }  // where the first key went
  // Where each key went, then where the focus was once the last had been used.
  const std::vector<HWND>& Targets() const { return targets_; }

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  static inline cl::TForm* form_ = nullptr;
  static inline std::vector<WPARAM> keys_;
  static inline std::vector<HWND> targets_;
  UINT_PTR timer_;
};

// Presses key in form as the user would: with the form active, the key is
// posted to the window that has the focus (Shift held down for it when
// kShift is added) and the messages it leads to run. Returns the window that
// has the focus then.
HWND PressKey(cl::TForm& form, WPARAM key);

// Answers the next real dialog of the program (an open, save or folder
// dialog) from a second thread, as a user would: once a dialog window of the
// program first waits for input, each text in turn goes into its name field, or a
// folder chooser moves to it, and OK is pressed (or Enter, in an input box). Several texts take the user
// through folders first. Typed() tells how many texts went in.
class RealDialogAnswer {
public:
  // How each text is given: OK pressed, or the Enter key in the name field.
  enum Ending { kOkButton, kEnterKey };
  explicit RealDialogAnswer(std::vector<std::string> texts, Ending ending = kOkButton);
  ~RealDialogAnswer();  // waits for the thread
  RealDialogAnswer(const RealDialogAnswer&) = delete;
  RealDialogAnswer& operator=(const RealDialogAnswer&) = delete;
  int Typed() const { return typed_; }

private:
  static LRESULT CALLBACK Proc(int code, WPARAM wp, LPARAM lp);
  static DWORD WINAPI Run(void* self);
  static inline HWND dialog_ = nullptr;
  static inline HANDLE shown_ = nullptr;
  std::vector<std::string> texts_;
  Ending ending_;
  volatile LONG typed_ = 0;
  HHOOK hook_;
  HANDLE thread_;
};

// GBK (the ANSI code page) to UTF-8 and back, for output and arguments.
std::string Utf8FromAnsiText(const std::string& ansi);
std::string AnsiFromUtf8Text(const std::string& utf8);

// A fault in the test program's own code (also inside a window procedure,
// where the system would swallow it) prints "FATAL: exception ..." on
// standard output and standard error and ends the process with exit code 3;
// so does any other exception that nothing handles ("FATAL: unhandled
// exception ...").
void ReportFaultsAndFail();

// Saves a window's pixels, as the screen shows them, to a BMP file.
bool SaveScreenshot(HWND window, const std::string& path);

// The program's arguments in UTF-8, whatever the code page: taken from the
// wide command line (the narrow one has lost what GBK cannot hold).
std::vector<std::string> Utf8Arguments();
