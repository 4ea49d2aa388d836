#pragma once
// The open image on the Windows side: the file and mapping handles behind
// the views of model.h, opening and releasing them, the image's chunk index,
// the NodeTable's block of memory, and the record each tree node carries.

#include <windows.h>

#include <string>

#include "cl_strings.h"
#include "cl_sysutil.h"
#include "cl_treeview.h"
#include "chunkwalk.h"
#include "model.h"

// The shared helpers under the short names the units call them by.
using cl::AnsiFromUtf8;
using cl::LongPathName;
using cl::OverrideProgramDir;
using cl::ProgramDir;
using cl::TempDir;
using cl::Utf8FromAnsi;
using cl::Utf8FromWide;
using cl::WideFromUtf8;

// Handles are nullptr when nothing is open.
extern HANDLE ImageHandle;           // the image, opened for reading with exclusive sharing
extern HANDLE ImageMapping;          // read-only mapping of the whole image
extern HANDLE WorkFileHandle;        // the WorkFile, read/write, exclusive
extern HANDLE WorkFileMapping;

// The tree's nodes as the NodeTable holds them: a node's handle is its
// address, so the mapping costs nothing either way.
inline NodeRef RefOf(const cl::TTreeNode* node) { return NodeRef(reinterpret_cast<uintptr_t>(node)); }
inline cl::TTreeNode* TreeNodeOf(NodeRef ref) { return reinterpret_cast<cl::TTreeNode*>(static_cast<uintptr_t>(ref)); }
// The NodeTable's node routines (model.h) over tree nodes.
inline cl::TTreeNode* NodeOf(const NodeEntry* table, uint32_t id) { return TreeNodeOf(NodeRefOf(table, id)); }
inline void SetNode(NodeEntry* table, uint32_t id, cl::TTreeNode* node) { SetNode(table, id, RefOf(node)); }
inline void SetRootNode(NodeEntry* table, cl::TTreeNode* root) { SetRootNode(table, RefOf(root)); }
inline void ClearNodeReference(NodeEntry* table, uint32_t id, const cl::TTreeNode* node) {
  ClearNodeReference(table, id, RefOf(node));
}

// The record a tree node carries (nullptr for a node without one: the
// parking node, or a root that no header described).
inline ObjectRecord* RecordOf(const cl::TTreeNode* node) {
  return node ? static_cast<ObjectRecord*>(node->Data) : nullptr;
}

// Removes node with its whole subtree from the tree, after every node in it
// has stopped being its id's node in the NodeTable.
void DeleteObjectSubtree(cl::TTreeNode* node);

// Frees the current NodeTable, then allocates a fresh one, a block of global
// memory (never fewer entries than one per 16-bit id) with every entry
// {0, NoPage, NoNode}; stores it in NodeTable and returns it (nullptr when
// the memory is not available).
NodeEntry* AllocNodeTable(uint32_t entries = kNodeTableEntries);
// Frees the current NodeTable; NodeTable becomes nullptr.
void FreeNodeTable();

// Why OpenImageFile gave no view.
enum class OpenFailure {
  None,        // the image is open
  CannotOpen,  // missing, held open by another program, or empty
  TooLarge,    // 4 GiB or more: past the 32-bit sizes and page positions it is read with
  NoRoom,      // it opens, but the process has no room for a view of its size
};

// What the main window shows of an opened file: status panel 1, status panel 3
// and the status bar's hint, and why the open failed. A text stays empty when
// the open failed before the step that knows it.
struct ImageStatusTexts {
  std::string fileName;
  std::string sizeText;
  std::string hint;
  OpenFailure failure = OpenFailure::None;
  uint64_t fileBytes = 0;  // the file's whole size, once it is open
};

// The message box text of a failed open.
std::string OpenFailedText(OpenFailure failure, uint64_t fileBytes);
// "有" the size as status panel 3 gives it, and that it does not fit in the
// program's memory: the end of the messages of a view that could not be made.
std::string BeyondMemoryText(uint64_t bytes);

// Maps bytes of a file mapping from offset, as MapViewOfFile does; every view
// of the image, the WorkFile and a host file is made here. nullptr when it
// cannot be made (in a 32-bit process, mostly: no room left for its size).
void* MapFileView(HANDLE mapping, DWORD access, uint64_t offset, size_t bytes);
// Lets tests stand in for an address space without room: views of more than
// bytes then fail as a full one makes them fail. 0 lifts the limit.
void LimitFileViews(size_t bytes);
// Lets tests stand in for a file whose mapping the system refuses once it is
// open (no such file can be made on purpose): the image's mapping then fails.
void FailImageMappings(bool fail);

// Releases the WorkFile (and deletes it), picks the next WorkFileName, releases
// the previous image, then opens path for reading with exclusive sharing and
// maps all of it read-only. Returns the view, also stored in ImageView;
// nullptr, with status.failure saying why, for a file that cannot be opened,
// an empty one, one of 4 GiB or more (refused before anything is mapped) or a
// failed mapping, in which case nothing stays open. Touches no window.
const uint8_t* OpenImageFile(const std::string& path, ImageStatusTexts& status);
// Unmaps and closes the image and drops its chunk index; ImageView nullptr,
// ImageSize 0. Called on the interface thread when no worker runs.
void ReleaseImage();
// The chunk index of the open image over the scan's runs: built the first
// time a worker asks for it, then kept until ReleaseImage. Workers of one
// image share it; the reference stays valid until the image is released.
const ChunkIndex& ImageChunkIndex();
// How many times an image's index has been built (for tests of its reuse).
uint32_t ImageChunkIndexBuilds();
// The WorkFile's index, built from its pages as they are now: adding grows
// the WorkFile between two workers, so it is never kept.
ChunkIndex BuildWorkChunkIndex();
// Unmaps and closes the WorkFile (the file stays); WorkView nullptr, WorkFileSize 0.
void ReleaseWorkFile();
// First free "tmpfile" N ".dat" for N = 0..1000 in folder, or "tmpfile" when all exist.
std::string PickWorkFileName(const std::string& folder);
// The file-name part of a path (after the last "\", "/" or ":"), reading the
// system code page's double-byte characters whole.
std::string FileNamePart(const std::string& path);
