#include "session.h"

#include <dlgs.h>
#include <shellapi.h>
#include <shlobj.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "cl_app.h"
#include "cl_sysutil.h"

ScriptedDialogs::ScriptedDialogs() {
  InitializeCriticalSection(&lock_);
  cl::SetDialogHook([this](const cl::DialogRequest& req) { return Answer(req); });
}

ScriptedDialogs::~ScriptedDialogs() {
  cl::SetDialogHook(nullptr);
  DeleteCriticalSection(&lock_);
}

std::vector<AskedDialog> ScriptedDialogs::Asked() {
  EnterCriticalSection(&lock_);
  std::vector<AskedDialog> copy = asked;
  LeaveCriticalSection(&lock_);
  return copy;
}

void ScriptedDialogs::QueueButton(int id) { buttons_.push_back(id); }
void ScriptedDialogs::QueueText(const std::string& text, bool accepted) { texts_.emplace_back(text, accepted); }
void ScriptedDialogs::QueueFiles(const std::vector<std::string>& files) { files_.push_back(files); }
void ScriptedDialogs::QueueModal(int result) {
  modals_.push_back([result](cl::TForm*) { return result; });
}
void ScriptedDialogs::QueueModalAction(std::function<int(cl::TForm*)> action) { modals_.push_back(std::move(action)); }

cl::DialogAnswer ScriptedDialogs::Answer(const cl::DialogRequest& req) {
  cl::DialogAnswer ans;
  std::function<int(cl::TForm*)> action;
  EnterCriticalSection(&lock_);
  AskedDialog a{req.kind, req.title, req.text, req.flags, req.owner};
  a.value = req.value;
  asked.push_back(a);
  if (onAsked) onAsked(a);
  if (std::find(realKinds.begin(), realKinds.end(), req.kind) != realKinds.end()) {
    LeaveCriticalSection(&lock_);
    ans.result = cl::DialogAnswer::kRunReal;
    return ans;
  }
  switch (req.kind) {
    case cl::DialogKind::MessageBox: {
      UINT type = req.flags & MB_TYPEMASK;
      ans.result = (type == MB_YESNO || type == MB_YESNOCANCEL) ? IDYES : IDOK;
      if (!buttons_.empty()) {
        ans.result = buttons_.front();
        buttons_.pop_front();
      }
      break;
    }
    case cl::DialogKind::InputBox:
    case cl::DialogKind::SaveFile:
    case cl::DialogKind::BrowseFolder:
      if (!texts_.empty()) {
        ans.text = texts_.front().first;
        ans.result = texts_.front().second ? 1 : 0;
        texts_.pop_front();
      }
      break;
    case cl::DialogKind::OpenFile:
      if (!files_.empty()) {
        ans.files = files_.front();
        ans.result = ans.files.empty() ? 0 : 1;
        files_.pop_front();
      } else if (!texts_.empty()) {
        ans.text = texts_.front().first;
        ans.result = texts_.front().second ? 1 : 0;
        texts_.pop_front();
      }
      break;
    case cl::DialogKind::ModalForm:
      if (std::find(realForms.begin(), realForms.end(), req.form) != realForms.end()) {
        ans.result = cl::DialogAnswer::kRunReal;
      } else if (!modals_.empty()) {
        action = std::move(modals_.front());
        modals_.pop_front();
      } else {
        ans.result = cl::mrOk;
      }
      break;
  }
  LeaveCriticalSection(&lock_);
  // The action may ask questions of its own: it runs outside the lock.
  if (action) ans.result = action(req.form);
  return ans;
}

namespace {
void PostKey(WPARAM key) {
  // The key state is the thread's own: Shift held for this key alone.
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_SHIFT] = (key & KeyInModalLoop::kShift) ? 0x80 : 0;
  SetKeyboardState(state);
  PostMessageA(GetFocus(), WM_KEYDOWN, key & 0xFFFF, 1);
}
void ReleaseShift() {
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_SHIFT] = 0;
  SetKeyboardState(state);
}
}  // namespace

HWND PressKey(cl::TForm& form, WPARAM key) {
  // Another program on the display may have taken the activation: the form
  // gets it back, and with it the focus it had.
  SetActiveWindow(form.Handle());
  PostKey(key);
  cl::Application.ProcessMessages();
  ReleaseShift();
  SetActiveWindow(form.Handle());
  return GetFocus();
}

KeyInModalLoop::KeyInModalLoop(cl::TForm& form, std::vector<WPARAM> keys) {
  form_ = &form;
  keys_ = std::move(keys);
  targets_.clear();
  // A timer's message comes only when nothing else waits: after the form's
  // showing and after each key's own messages.
  timer_ = SetTimer(nullptr, 0, 0, Tick);
}

KeyInModalLoop::~KeyInModalLoop() {
  KillTimer(nullptr, timer_);
  ReleaseShift();
}

void CALLBACK KeyInModalLoop::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!form_->IsModal()) return;
  ReleaseShift();
  // The user presses keys in the window in front: the form is made active
  // again should another program on the display have taken the activation.
  SetActiveWindow(form_->Handle());
  targets_.push_back(GetFocus());
  if (targets_.size() > keys_.size()) {
    form_->SetModalResult(kLeftOpen);
    return;
  }
  PostKey(keys_[targets_.size() - 1]);
}

RealDialogAnswer::RealDialogAnswer(std::vector<std::string> texts, Ending ending)
    : texts_(std::move(texts)), ending_(ending) {
  dialog_ = nullptr;
  shown_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  hook_ = SetWindowsHookExA(WH_CALLWNDPROC, Proc, nullptr, GetCurrentThreadId());
  thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

RealDialogAnswer::~RealDialogAnswer() {
  UnhookWindowsHookEx(hook_);
  // A dialog that never came ends the wait at once; the thread's last
  // message to a dialog that went meanwhile is served while it ends.
  SetEvent(shown_);
  while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  CloseHandle(thread_);
  CloseHandle(shown_);
}

LRESULT CALLBACK RealDialogAnswer::Proc(int code, WPARAM wp, LPARAM lp) {
  // A dialog's own loop tells its owner when it first waits for input: the
  // dialog is then set up, and the user can start.
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && call->message == WM_ENTERIDLE && call->wParam == MSGF_DIALOGBOX && !dialog_) {
    dialog_ = reinterpret_cast<HWND>(call->lParam);
    SetEvent(shown_);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

namespace {
// The child of item in tree whose text is name; null when there is none.
HTREEITEM ChildNamed(HWND tree, HTREEITEM item, const std::wstring& name) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item), SMTO_NORMAL, 30000, &r);
  for (auto c = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
       c; c = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c)))) {
    wchar_t text[MAX_PATH] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = c;
    it.pszText = text;
    it.cchTextMax = MAX_PATH;
    SendMessageTimeoutW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it), SMTO_NORMAL, 30000, &r);
    if (lstrcmpiW(text, name.c_str()) == 0) return c;
  }
  return nullptr;
}

// Selects the folder path ("C:\a\b") in a folder chooser rooted at its drive.
bool SelectTreePath(HWND tree, const std::wstring& path) {
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (size_t from = path.find(L'\\'); item && from != std::wstring::npos && from + 1 < path.size();) {
    const size_t to = path.find(L'\\', from + 1);
    item = ChildNamed(tree, item, path.substr(from + 1, to == std::wstring::npos ? std::wstring::npos : to - from - 1));
    from = to;
  }
  DWORD_PTR r = 0;
  return item && SendMessageTimeoutW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item), SMTO_NORMAL, 30000, &r) &&
         r;
}
}  // namespace

DWORD WINAPI RealDialogAnswer::Run(void* p) {
  auto* self = static_cast<RealDialogAnswer*>(p);
  // The program's own time limit ends a test whose dialog never comes.
  WaitForSingleObject(shown_, INFINITE);
  HWND dlg = dialog_;
  for (const std::string& text : self->texts_) {
    if (!dlg || !IsWindow(dlg)) break;
    const std::wstring wide = cl::WideFromAnsi(text);
    DWORD_PTR r = 0;
    const UINT flags = SMTO_NORMAL;
    if (HWND tree = FindWindowExA(dlg, nullptr, "SysTreeView32", nullptr)) {
      // The folder chooser: each folder of the path below the drive opened
      // and the next one clicked in it, as a user goes; a folder the tree
      // does not show is cancelled, never taken for another.
      if (!SelectTreePath(tree, wide)) {
        SendMessageTimeoutW(dlg, WM_COMMAND, IDCANCEL, 0, flags, 30000, &r);
        break;
      }
    } else {
      // The name field: the combo box of an open or save dialog, the edit of
      // the older layout, or an input box's edit.
      HWND name = GetDlgItem(dlg, cmb13);
      if (!name) name = GetDlgItem(dlg, edt1);
      if (!name) name = FindWindowExA(dlg, nullptr, "Edit", nullptr);
      SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), flags, 30000, &r);
      if (self->ending_ == kEnterKey) {
        InterlockedIncrement(&self->typed_);
        // Posted, as the keyboard's keys are: the dialog's own loop reads it.
        PostMessageW(name, WM_KEYDOWN, VK_RETURN, 1);
        continue;
      }
    }
    InterlockedIncrement(&self->typed_);
    SendMessageTimeoutW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)),
                        flags, 30000, &r);
  }
  // A dialog that refused the last text would wait for a user: it is
  // cancelled, and the test fails on what it got.
  if (dlg && self->ending_ == kOkButton && IsWindowVisible(dlg))
    SendMessageTimeoutW(dlg, WM_COMMAND, IDCANCEL, 0, SMTO_NORMAL, 30000, nullptr);
  return 0;
}

namespace {

// Wine now and then ends a start before any of the program's code ran. The
// wrapper that starts the test programs and the drivers (scripts/wine-exec.sh)
// starts one once more only when it can tell that happened: this mark, made
// by the earliest static initialiser, before any other code of the program,
// in the file that OSTRIVAN_START_MARK names. A mark that cannot be made ends
// the program at once with exit code 4, so that a start that ran is never
// taken for one that did not. Children of the program inherit the variable
// and add to the same mark.
class StartMark {
public:
  StartMark() {
    wchar_t path[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"OSTRIVAN_START_MARK", path, MAX_PATH);
    if (n == 0) return;
    bool made = false;
    if (n < MAX_PATH) {
      HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        static const char kLine[] = "started\n";
        DWORD written = 0;
        made = WriteFile(h, kLine, sizeof kLine - 1, &written, nullptr) && written == sizeof kLine - 1;
        made = CloseHandle(h) && made;
      }
    }
    if (!made) {
      static const char kText[] = "FATAL: the start mark named by OSTRIVAN_START_MARK cannot be written\n";
      DWORD written = 0;
      WriteFile(GetStdHandle(STD_ERROR_HANDLE), kText, sizeof kText - 1, &written, nullptr);
      ExitProcess(4);
    }
  }
};

StartMark startMark __attribute__((init_priority(101)));

}  // namespace

std::string Utf8FromAnsiText(const std::string& ansi) { return cl::Utf8FromAnsi(ansi); }
std::string AnsiFromUtf8Text(const std::string& utf8) { return cl::AnsiFromUtf8(utf8); }

namespace {

// Prints text on standard output and standard error and ends the process
// with exit code 3. Drivers print to redirected standard output only; tests
// read standard error.
[[noreturn]] void ReportAndEnd(const char* text) {
  fputs(text, stdout);
  fputs(text, stderr);
  fflush(stdout);
  fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  for (;;) Sleep(INFINITE);
}

LONG CALLBACK FailOnFault(EXCEPTION_POINTERS* info) {
  DWORD code = info->ExceptionRecord->ExceptionCode;
  if (code != EXCEPTION_ACCESS_VIOLATION && code != EXCEPTION_ILLEGAL_INSTRUCTION &&
      code != EXCEPTION_INT_DIVIDE_BY_ZERO && code != EXCEPTION_STACK_OVERFLOW)
    return EXCEPTION_CONTINUE_SEARCH;
  auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  auto at = reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress);
  if (at < base || at >= base + nt->OptionalHeader.SizeOfImage) return EXCEPTION_CONTINUE_SEARCH;
  char text[128];
  snprintf(text, sizeof text, "FATAL: exception 0x%08lx at offset 0x%llx of the test program\n", code,
           static_cast<unsigned long long>(at - base));
  ReportAndEnd(text);
}

// Any exception that nothing handles, wherever it happened (inside a system
// or C library routine too): without this, the loader may end the process
// with a code that reads as success.
LONG WINAPI FailOnUnhandled(EXCEPTION_POINTERS* info) {
  char text[128];
  snprintf(text, sizeof text, "FATAL: unhandled exception 0x%08lx at %p\n",
           static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode), info->ExceptionRecord->ExceptionAddress);
  ReportAndEnd(text);
}

}  // namespace

void ReportFaultsAndFail() {
  AddVectoredExceptionHandler(1, FailOnFault);
  SetUnhandledExceptionFilter(FailOnUnhandled);
}

bool SaveScreenshot(HWND window, const std::string& path) {
  RECT r;
  GetWindowRect(window, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  DWORD stride = ((w * 3 + 3) & ~3u), size = stride * h;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + size;
  bool ok = false;
  if (FILE* f = fopen(path.c_str(), "wb")) {
    ok = fwrite(&fh, sizeof fh, 1, f) == 1 && fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
         fwrite(bits, 1, size, f) == size;
    ok = fclose(f) == 0 && ok;
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ok;
}

std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> args;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int a = 1; a < count; ++a) args.push_back(cl::Utf8FromWide(wide[a]));
    LocalFree(wide);
  }
  return args;
}
