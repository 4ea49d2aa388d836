#include "openimage.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "cl_sync.h"

HANDLE ImageHandle = nullptr;
HANDLE ImageMapping = nullptr;
HANDLE WorkFileHandle = nullptr;
HANDLE WorkFileMapping = nullptr;

namespace {

void CloseIf(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

// Unmaps a view and closes its mapping and file; all of them read as none after.
template <typename View>
void ReleaseMapped(View*& view, uint32_t& size, HANDLE& mapping, HANDLE& file) {
  if (view) UnmapViewOfFile(view);
  view = nullptr;
  size = 0;
  CloseIf(mapping);
  CloseIf(file);
}

// The image's index, built by the first worker that asks for it and dropped
// with the image. The lock makes the build happen once even if two threads
// asked together; dropping happens on the interface thread while no worker
// runs, so no reference handed out outlives it.
struct ImageIndexSlot {
  cl::Lock Lock;
  std::unique_ptr<ChunkIndex> Index;
  uint32_t Builds = 0;
};

ImageIndexSlot& IndexSlot() {
  static ImageIndexSlot slot;
  return slot;
}

// The largest view tests let be made; 0 for no limit.
std::atomic<size_t> viewLimit{0};
// Whether tests let the mapping of an opened image fail.
std::atomic<bool> mappingsFail{false};

void DropImageChunkIndex() {
  ImageIndexSlot& slot = IndexSlot();
  std::unique_ptr<ChunkIndex> dropped;
  std::lock_guard<cl::Lock> hold(slot.Lock);
  dropped.swap(slot.Index);
}

}  // namespace

// ---- NodeTable -----------------------------------------------------------------

NodeEntry* AllocNodeTable(uint32_t entries) {
  FreeNodeTable();
  size_t count = std::max(entries, kNodeTableEntries);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, count * sizeof(NodeEntry));
  if (!block) return nullptr;
  auto* table = static_cast<NodeEntry*>(GlobalLock(block));
  if (!table) {
    GlobalFree(block);
    return nullptr;
  }
  for (size_t i = 0; i < count; ++i) table[i] = NodeEntry{0, NoPage, NoNode};
  NodeTable = table;
  return table;
}

void FreeNodeTable() {
  if (!NodeTable) return;
  HGLOBAL block = GlobalHandle(NodeTable);
  NodeTable = nullptr;
  if (block) {
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

void DeleteObjectSubtree(cl::TTreeNode* node) {
  if (!node) return;
  std::vector<cl::TTreeNode*> stack{node};
  while (!stack.empty()) {
    cl::TTreeNode* n = stack.back();
    stack.pop_back();
    if (const ObjectRecord* r = RecordOf(n)) ClearNodeReference(NodeTable, r->ObjectId, n);
    for (cl::TTreeNode* c : n->Children()) stack.push_back(c);
  }
  node->Delete();
}

// ---- Open image ----------------------------------------------------------------

void ReleaseImage() {
  DropImageChunkIndex();
  ReleaseMapped(ImageView, ImageSize, ImageMapping, ImageHandle);
}

const ChunkIndex& ImageChunkIndex() {
  ImageIndexSlot& slot = IndexSlot();
  std::lock_guard<cl::Lock> hold(slot.Lock);
  if (!slot.Index) {
    slot.Index = std::make_unique<ChunkIndex>(ChunkIndex::Build(ImageBytes(), PageSource::Image, RunList, InputTagsOffset));
    ++slot.Builds;
  }
  return *slot.Index;
}

uint32_t ImageChunkIndexBuilds() {
  ImageIndexSlot& slot = IndexSlot();
  std::lock_guard<cl::Lock> hold(slot.Lock);
  return slot.Builds;
}

ChunkIndex BuildWorkChunkIndex() {
  return ChunkIndex::Build(WorkBytes(), PageSource::WorkFile, RunList, InputTagsOffset);
}

void ReleaseWorkFile() { ReleaseMapped(WorkView, WorkFileSize, WorkFileMapping, WorkFileHandle); }

std::string PickWorkFileName(const std::string& folder) {
  for (int n = 0; n <= 1000; ++n) {
    std::string name = "tmpfile" + std::to_string(n) + ".dat";
    if (!cl::PathExists(folder + name)) return name;
  }
  return "tmpfile";
}

std::string FileNamePart(const std::string& path) {
  size_t after = 0;
  for (size_t i = 0; i < path.size(); i += cl::CharBytes(path, i))
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') after = i + 1;
  return path.substr(after);
}

void* MapFileView(HANDLE mapping, DWORD access, uint64_t offset, size_t bytes) {
  const size_t limit = viewLimit.load();
  if (limit != 0 && bytes > limit) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return MapViewOfFile(mapping, access, static_cast<DWORD>(offset >> 32), static_cast<DWORD>(offset), bytes);
}

void LimitFileViews(size_t bytes) { viewLimit.store(bytes); }

void FailImageMappings(bool fail) { mappingsFail.store(fail); }

std::string BeyondMemoryText(uint64_t bytes) { return "有" + SizeText(bytes) + ",超出本程序可用的内存。"; }

std::string OpenFailedText(OpenFailure failure, uint64_t fileBytes) {
  switch (failure) {
    case OpenFailure::TooLarge:
      return "无法打开选定的IMG文件！本程序只能读取小于4GB的IMG文件。";
    case OpenFailure::NoRoom:
      return "无法打开选定的IMG文件！文件" + BeyondMemoryText(fileBytes);
    default:
      return "无法打开选定的IMG文件！,可能其它程序正在使用。";
  }
}

const uint8_t* OpenImageFile(const std::string& path, ImageStatusTexts& status) {
  status = ImageStatusTexts();
  status.failure = OpenFailure::CannotOpen;
  ReleaseWorkFile();
  std::string folder = ProgramDir();
  if (!WorkFileName.empty() && cl::PathExists(folder + WorkFileName)) DeleteFileA((folder + WorkFileName).c_str());
  WorkFileName = PickWorkFileName(folder);
  ReleaseImage();

  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  ImageHandle = file;
  status.fileName = FileNamePart(path);
  status.hint = path;

  LARGE_INTEGER size{};
  status.fileBytes = GetFileSizeEx(file, &size) && size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
  status.sizeText = SizeText(status.fileBytes);
  // Sizes and page positions of the image are 32 bits: a larger file is
  // refused whole, never read as its low 32 bits. An empty file cannot be
  // mapped.
  if (status.fileBytes > 0xFFFFFFFFu) status.failure = OpenFailure::TooLarge;
  if (status.fileBytes == 0 || status.fileBytes > 0xFFFFFFFFu) {
    ReleaseImage();
    return nullptr;
  }
  const uint32_t size32 = static_cast<uint32_t>(status.fileBytes);
  // Only a view can find no room: a mapping that cannot be made is a file
  // that cannot be opened.
  ImageMapping = mappingsFail.load() ? nullptr : CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, size32, nullptr);
  if (!ImageMapping) {
    ReleaseImage();
    return nullptr;
  }
  const void* view = MapFileView(ImageMapping, FILE_MAP_READ, 0, size32);
  if (!view) {
    status.failure = OpenFailure::NoRoom;
    ReleaseImage();
    return nullptr;
  }
  status.failure = OpenFailure::None;
  ImageView = static_cast<const uint8_t*>(view);
  ImageSize = size32;
  return ImageView;
}
