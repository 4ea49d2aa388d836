// Whether a host path is what it names. Under Wine only a link to a folder
// shows the reparse attribute: a link to a file looks like a plain file, and
// a link to nothing is not listed at all, yet writing or deleting through
// either reaches whatever it points at. The host's names are case-sensitive
// there too, so a link may point at its own case twin. So every path the
// programs delete or write beneath a folder the user chose is checked here
// first. Paths are ANSI (the system code page); names of entries listed
// beneath a root may be wide.
#pragma once
#include <windows.h>

#include <string>

namespace cl {

// The key by which the host tells two names or paths apart: the text in
// UTF-16 with every letter upper-cased by the system's rule (not ASCII
// letters only), "/" read as "\".
std::wstring HostFoldKey(const std::string& path);
std::wstring HostFoldKey(std::wstring path);

// Whether something visible stands at path (a link to nothing is not).
bool HostPathExists(const std::string& path);

// A folder the user chose, with where the system ends up when it opens it
// (every link followed), worked out once. A path below it is plain when
// the system reaches it exactly where it is named: at the root's end point
// followed by each name below the root as its folder stores it (the name as
// given may differ in case, never be a short name), with no link on the
// way, the last name included. So the root itself may be reached through
// links (the user chose it), and may be typed in another case than the
// disk's; nothing below it may.
class HostRoot {
public:
  HostRoot() = default;  // holds nothing
  explicit HostRoot(const std::string& root);

  // The root itself counts as plain. False when path lies not below the
  // root, or when nothing visible stands there. When path is plain and
  // below is given, *below becomes the root for path, without a further
  // look at the disk.
  bool IsPlainBelow(const std::string& path, HostRoot* below = nullptr) const;
  // The same for an entry of the root itself, name as the root's listing
  // gives it (FindFirstFile): the disk is not searched for the stored name.
  bool IsPlainEntry(const std::string& name, HostRoot* below = nullptr) const;
  // The same for a name as the wide listing (FindFirstFileW) gives it: a
  // name the code page cannot spell reads as "?" in the ANSI listing, which
  // names no entry at all.
  bool IsPlainEntry(const std::wstring& name, HostRoot* below = nullptr) const;

private:
  bool EndsWhere(const std::wstring& full, const std::wstring& expected, HostRoot* below) const;

  std::wstring full_, key_, end_;  // as named (full form), its HostFoldKey, where the system ends up
};

// HostRoot(root).IsPlainBelow(path).
bool IsPlainBelow(const std::string& root, const std::string& path);
// Creates path anew with CREATE_NEW, for access with exclusive sharing. When
// the name is taken, a plain file below root there is deleted first (a
// folder, a link, a file another program holds, or something invisible
// that takes the name stays) and the result is INVALID_HANDLE_VALUE.
HANDLE CreateFreshFileBelow(const std::string& root, const std::string& path, DWORD access);

}  // namespace cl
