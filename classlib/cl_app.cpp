#include "cl_app.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "cl_dialogs.h"
#include "cl_messages.h"

namespace cl {

TApplication Application;
TScreen Screen;

namespace {
struct SyncCall {
  const std::function<void()>* fn;
  HANDLE done;
  std::exception_ptr error;
};
const char kAppClass[] = "ClApplication";
const char kFormClass[] = "ClForm";
}  // namespace

void TApplication::Initialize() {
  if (hwnd_) return;
  threadId_ = GetCurrentThreadId();
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = AppProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kAppClass;
  RegisterClassExA(&wc);
  hwnd_ = CreateWindowExA(0, kAppClass, title_.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
}

void TApplication::SetTitle(const std::string& t) {
  title_ = t;
  if (hwnd_) SetWindowTextA(hwnd_, t.c_str());
}

void TApplication::AddForm(TForm* f) {
  adopted_.push_back(f);
  if (!mainForm_) mainForm_ = f;
}

LRESULT CALLBACK TApplication::AppProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CL_SYNC) {
    auto* call = reinterpret_cast<SyncCall*>(lp);
    try {
      (*call->fn)();
    } catch (...) {
      call->error = std::current_exception();
    }
    SetEvent(call->done);
    return 0;
  }
  return Guarded([&]() -> LRESULT {
    if (msg == WM_CL_CURSOR) {
      Screen.Apply();
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  });
}

namespace {
// The calling thread's event for Synchronize. A plain handle, released by
// ReleaseThreadEvent, and no object with a destructor: MinGW's runtime frees
// a thread's thread_local storage before it runs their destructors, so such a
// destructor would read memory another thread may already have reused, and
// close whatever handle it found there (the program's standard output, once).
thread_local HANDLE callerEvent = nullptr;
}  // namespace

void TApplication::ReleaseThreadEvent() {
  if (!callerEvent) return;
  CloseHandle(callerEvent);
  callerEvent = nullptr;
}

void TApplication::Synchronize(const std::function<void()>& fn) {
  if (GetCurrentThreadId() == threadId_ || !hwnd_) {
    fn();
    return;
  }
  // Posted, not sent: the call keeps its place behind messages the worker
  // posted before it (a click that opens the progress dialog, say).
  // One event per calling thread, made at its first call: a worker that
  // reports often pays no creation and release of an event per call.
  if (!callerEvent) callerEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  SyncCall call{&fn, callerEvent, nullptr};
  if (call.done && PostMessageA(hwnd_, WM_CL_SYNC, 0, reinterpret_cast<LPARAM>(&call)))
    WaitForSingleObject(call.done, INFINITE);
  if (call.error) std::rethrow_exception(call.error);
}

bool TApplication::DispatchOne(MSG& msg) {
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return false;
  }
  // The keys that move between a form's controls and press its buttons are
  // the form's before they are the control's, in every loop of the program.
  if (msg.message != WM_KEYDOWN || !TForm::DialogKey(msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (AfterDispatch) AfterDispatch();
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!DispatchOne(msg)) break;
  }
}

bool TApplication::RunUntil(const std::function<bool()>& pred) {
  MSG msg;
  while (!pred()) {
    if (terminated_) return false;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      terminated_ = true;
      return false;
    }
    DispatchOne(msg);
  }
  return true;
}

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  MSG msg;
  while (!terminated_ && GetMessageA(&msg, nullptr, 0, 0)) DispatchOne(msg);
  terminated_ = true;
  DestroyForms();
}

void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

void TApplication::DestroyForms() {
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) (*it)->DestroyForm();
  for (auto it = adopted_.rbegin(); it != adopted_.rend(); ++it) (*it)->DestroyForm();
  while (!forms_.empty()) forms_.pop_back();
  adopted_.clear();
  mainForm_ = nullptr;
}

void TApplication::HandleException(std::exception_ptr e) {
  // A handler that throws while its message is up (a paint, say) would stack
  // one box on another: the user hears of it once.
  if (reportingError_) return;
  reportingError_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{reportingError_};
  std::string detail;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    detail = ex.what();
  } catch (...) {
  }
  if (OnException) {
    OnException(detail);
    return;
  }
  // Qualified: an unqualified call would find the system function by its
  // handle argument and pass the seam by.
  cl::MessageBox(hwnd_, HandlerFailedText, "提示", MB_OK | MB_ICONINFORMATION);
}

void ReportHandlerException(std::exception_ptr e) {
  try {
    Application.HandleException(e);
  } catch (...) {
    // Nothing more can be told: the program goes on.
  }
}

void TScreen::SetCursor(LPCSTR cursor) {
  cursor_ = cursor;
  // One message in flight is enough: it applies whatever value is latest.
  if (Application.Handle() && InterlockedExchange(&pending_, 1) == 0)
    PostMessageA(Application.Handle(), WM_CL_CURSOR, 0, 0);
}

void TScreen::Apply() {
  InterlockedExchange(&pending_, 0);
  ::SetCursor(LoadCursorA(nullptr, cursor_));
}

// ---------------------------------------------------------------------------

TForm::TForm() : TWinControl(nullptr) {
  RegisterContainerClass(kFormClass, CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                         LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1)));
  CreateWindowExA(WS_EX_CONTROLPARENT, kFormClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 400,
                  300, nullptr, nullptr, GetModuleHandleA(nullptr), this);
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(Application.DefaultFont().Handle()), FALSE);
  SyncBoundsFromWindow();
}

TForm::~TForm() { DestroyForm(); }

void TForm::DestroyForm() {
  if (!hwnd_) return;
  if (OnDestroy) OnDestroy();
  HWND h = hwnd_;
  hwnd_ = nullptr;
  SetWindowLongPtrA(h, GWLP_USERDATA, 0);
  DestroyWindow(h);
}

void TForm::SetClientSize(int w, int h) {
  RECT r{0, 0, w, h};
  AdjustWindowRectEx(&r, GetWindowLongA(hwnd_, GWL_STYLE), FALSE, GetWindowLongA(hwnd_, GWL_EXSTYLE));
  SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  SyncBoundsFromWindow();
  Realign();
}

void TForm::SetBorderStyle(TBorderStyle b, bool systemMenu) {
  border_ = b;
  LONG style = GetWindowLongA(hwnd_, GWL_STYLE) & ~(WS_OVERLAPPEDWINDOW | WS_POPUP | WS_DLGFRAME);
  LONG ex = GetWindowLongA(hwnd_, GWL_EXSTYLE) & ~WS_EX_DLGMODALFRAME;
  switch (b) {
    case bsSizeable: style |= WS_OVERLAPPEDWINDOW; break;
    case bsSingle: style |= WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case bsDialog: style |= WS_CAPTION; ex |= WS_EX_DLGMODALFRAME; break;
    case bsNone: style |= WS_POPUP; break;
  }
  if (systemMenu && b != bsNone) style |= WS_SYSMENU;
  SetWindowLongA(hwnd_, GWL_STYLE, style);
  SetWindowLongA(hwnd_, GWL_EXSTYLE, ex);
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void TForm::Center() {
  RECT area;
  if (Position == poOwnerFormCenter && Owner && Owner->Handle() && IsWindowVisible(Owner->Handle()))
    GetWindowRect(Owner->Handle(), &area);
  else if (Position != poDesigned)
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  else
    return;
  RECT r;
  GetWindowRect(hwnd_, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = area.left + (area.right - area.left - w) / 2, y = area.top + (area.bottom - area.top - h) / 2;
  SetWindowPos(hwnd_, nullptr, std::max(0, x), std::max(0, y), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SyncBoundsFromWindow();
}

void TForm::Show() {
  if (!shownOnce_) {
    shownOnce_ = true;
    Center();
  }
  bool wasVisible = IsWindowVisible(hwnd_);
  ShowWindow(hwnd_, SW_SHOW);
  Realign();
  if (!wasVisible && OnShow) OnShow();
  // Chosen again after OnShow, which may have hidden or disabled the control
  // that took the focus as the form was activated, or checked another radio
  // button.
  if (!wasVisible && modal_ && GetActiveWindow() == hwnd_) FocusControl(false);
}

namespace {
// True when the user could give the focus to control: it and every window
// up to the form are shown and enabled.
bool CanTakeFocus(HWND form, HWND control) {
  for (HWND h = control; h && h != form; h = GetParent(h)) {
    const LONG style = GetWindowLongA(h, GWL_STYLE);
    if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) return false;
  }
  return true;
}

// The tab stops below parent in tab order, which is the windows' order (their
// creation order), depth first, past hidden and disabled windows. A radio
// button is a tab stop only while it is checked: the system sees to it.
void CollectTabStops(HWND parent, std::vector<HWND>& out) {
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    const LONG style = GetWindowLongA(h, GWL_STYLE);
    if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) continue;
    if (style & WS_TABSTOP)
      out.push_back(h);
    else
      CollectTabStops(h, out);
  }
}

HWND FirstTabStop(HWND parent) {
  std::vector<HWND> stops;
  CollectTabStops(parent, stops);
  return stops.empty() ? nullptr : stops.front();
}

bool HasClass(HWND h, const char* name) {
  char cls[32] = {};
  GetClassNameA(h, cls, sizeof cls);
  return lstrcmpiA(cls, name) == 0;
}

LONG ButtonType(HWND h) {
  return HasClass(h, "Button") ? GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK : -1;
}

bool IsPushButton(HWND h) {
  const LONG type = ButtonType(h);
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool IsRadioButton(HWND h) {
  const LONG type = ButtonType(h);
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsMultiLineEdit(HWND h) { return HasClass(h, "Edit") && (GetWindowLongA(h, GWL_STYLE) & ES_MULTILINE); }

// Gives control the focus as a key that reaches it would: a one-line edit
// shows its whole text selected, ready to be typed over.
void FocusByKey(HWND control) {
  ::SetFocus(control);
  if (!IsMultiLineEdit(control) && (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
    SendMessageA(control, EM_SETSEL, 0, -1);
}
}  // namespace

bool TForm::FocusControl(bool keepFocus) {
  HWND now = GetFocus();
  if (keepFocus && now && IsChild(hwnd_, now)) return true;
  HWND target = lastFocus_ && IsChild(hwnd_, lastFocus_) && CanTakeFocus(hwnd_, lastFocus_)
                    ? lastFocus_
                    : FirstTabStop(hwnd_);
  // A radio group is entered at its checked button, also when the form
  // checked another one since the focus was there.
  if (target && IsRadioButton(target) && SendMessageA(target, BM_GETCHECK, 0, 0) != BST_CHECKED) {
    HWND checked = nullptr;
    for (HWND h = GetWindow(GetParent(target), GW_CHILD); h && !checked; h = GetWindow(h, GW_HWNDNEXT))
      if (IsRadioButton(h) && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) checked = h;
    target = checked && CanTakeFocus(hwnd_, checked) ? checked : FirstTabStop(hwnd_);
  }
  if (!target) return false;
  ::SetFocus(target);
  return true;
}

void TForm::Hide() { ShowWindow(hwnd_, SW_HIDE); }

void TForm::Close() {
  TCloseAction action = modal_ ? caHide : (this == Application.MainForm() ? caFree : caHide);
  if (OnClose) OnClose(action);
  if (action == caNone) return;
  if (modal_) {
    if (ModalResult == mrNone) ModalResult = mrCancel;
    return;
  }
  if (this == Application.MainForm()) {
    Hide();
    Application.Terminate();
  } else {
    Hide();
  }
}

void TForm::SetModalResult(int r) { ModalResult = r; }

TWindowDisabler::TWindowDisabler(HWND except) {
  active_ = GetActiveWindow();
  if (active_ == except) active_ = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&windows_));
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (*it == except) {
      it = windows_.erase(it);
    } else {
      EnableWindow(*it, FALSE);
      ++it;
    }
  }
}

TWindowDisabler::~TWindowDisabler() {
  for (HWND h : windows_)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  if (active_ && IsWindow(active_) && IsWindowVisible(active_) && IsWindowEnabled(active_))
    SetActiveWindow(active_);
}

BOOL CALLBACK TWindowDisabler::Collect(HWND h, LPARAM lp) {
  if (IsWindowVisible(h) && IsWindowEnabled(h)) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}

void ModalLoop(const std::function<bool()>& done) {
  MSG msg;
  while (!done()) {
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Application.DispatchOne(msg);
  }
}

int TForm::ShowModal() {
  DialogRequest req;
  req.kind = DialogKind::ModalForm;
  req.title = Caption();
  req.form = this;
  DialogAnswer ans;
  if (AskHook(req, ans)) {
    ModalResult = ans.result;
    return ModalResult;
  }
  // Everything else of this thread waits while the form is up, and is
  // enabled and active again before the form goes.
  std::optional<TWindowDisabler> others(std::in_place, hwnd_);
  modal_ = true;
  ModalResult = mrNone;
  Show();
  SetForegroundWindow(hwnd_);
  MSG msg;
  while (ModalResult == mrNone && hwnd_) {
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Application.DispatchOne(msg);
  }
  modal_ = false;
  others.reset();
  if (hwnd_) Hide();
  return ModalResult;
}

bool TForm::DialogKey(const MSG& msg) {
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (!root || !HasClass(root, kFormClass)) return false;
  auto* form = dynamic_cast<TForm*>(FromHandle(root));
  return form && form->HandleDialogKey(msg);
}

bool TForm::HandleDialogKey(const MSG& msg) {
  const WPARAM key = msg.wParam;
  const bool arrow = key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
  if ((key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE && !arrow) || GetKeyState(VK_CONTROL) < 0 ||
      GetKeyState(VK_MENU) < 0)
    return false;
  HWND focus = msg.hwnd;
  const LRESULT code = SendMessageA(focus, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&msg));
  // A control that asks for every key (an in-place editor, an open drop-down
  // list) keeps them. A multi-line edit asks so too, yet takes only Enter and
  // the arrows: Tab and Escape belong to the form, as with a memo.
  const bool multiLine = IsMultiLineEdit(focus);
  if ((code & DLGC_WANTMESSAGE) && !multiLine) return false;
  switch (key) {
    case VK_TAB:
      if (code & DLGC_WANTTAB) return false;
      SelectNext(focus, GetKeyState(VK_SHIFT) < 0);
      return true;
    case VK_RETURN: {
      if (multiLine) return false;
      // The focused button, else the default one.
      HWND button = IsPushButton(focus) ? focus : DefaultButton();
      if (!button) return false;
      SendMessageA(button, BM_CLICK, 0, 0);
      return true;
    }
    case VK_ESCAPE:
      // Escape closes a modal form that has a close box, as its cancel
      // button would; the progress dialog and the overwrite prompt have none.
      if (!modal_ || !(GetWindowLongA(hwnd_, GWL_STYLE) & WS_SYSMENU)) return false;
      Close();
      return true;
    default:
      if (!IsRadioButton(focus) || (code & DLGC_WANTARROWS)) return false;
      SelectInGroup(focus, key == VK_RIGHT || key == VK_DOWN);
      return true;
  }
}

void TForm::SelectNext(HWND from, bool backward) {
  std::vector<HWND> stops;
  CollectTabStops(hwnd_, stops);
  if (stops.empty()) return;
  const size_t n = stops.size();
  // The stop that holds the focus: a combo box holds its edit.
  auto at = std::find_if(stops.begin(), stops.end(), [&](HWND s) { return s == from || IsChild(s, from); });
  size_t next = backward ? n - 1 : 0;
  if (at != stops.end()) {
    const size_t i = static_cast<size_t>(at - stops.begin());
    next = backward ? (i + n - 1) % n : (i + 1) % n;
  }
  FocusByKey(stops[next]);
}

void TForm::SelectInGroup(HWND radio, bool forward) {
  // The buttons of one radio group share its window; the move wraps at the
  // ends and checks the button it reaches, as a click would.
  std::vector<HWND> group;
  for (HWND h = GetWindow(GetParent(radio), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (IsRadioButton(h) && IsWindowVisible(h) && IsWindowEnabled(h)) group.push_back(h);
  auto at = std::find(group.begin(), group.end(), radio);
  if (at == group.end()) return;
  const size_t n = group.size(), i = static_cast<size_t>(at - group.begin());
  HWND next = group[forward ? (i + 1) % n : (i + n - 1) % n];
  ::SetFocus(next);
  SendMessageA(next, BM_CLICK, 0, 0);
}

HWND TForm::DefaultButton() const {
  std::vector<TControl*> all;
  CollectControls(all);
  for (TControl* c : all) {
    HWND h = c->Handle();
    if (ButtonType(h) == BS_DEFPUSHBUTTON && CanTakeFocus(hwnd_, h)) return h;
  }
  return nullptr;
}

TControl* TForm::FindControl(const std::string& name) const {
  std::vector<TControl*> all;
  CollectControls(all);
  for (TControl* c : all)
    if (c->Name == name) return c;
  return nullptr;
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_ACTIVATE:
      // The system gives an activated window the focus itself, where keys
      // reach no control: a form keeps which control had it while it is
      // inactive and hands it back, as a dialog does. Only a modal form
      // picks the first control when none had it: given the focus, a main
      // form's tree would pick its first folder when none is selected, and
      // show that.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd_, f)) lastFocus_ = f;
      } else if (!HIWORD(wp)) {
        if (modal_ && FocusControl()) return 0;
        if (!modal_ && lastFocus_ && IsChild(hwnd_, lastFocus_) && CanTakeFocus(hwnd_, lastFocus_)) {
          ::SetFocus(lastFocus_);
          return 0;
        }
      }
      break;
    case WM_SETCURSOR:
      if (Screen.Cursor() != IDC_ARROW && LOWORD(lp) == HTCLIENT) {
        Screen.Apply();
        return TRUE;
      }
      break;
    case WM_GETMINMAXINFO:
      break;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

}  // namespace cl
