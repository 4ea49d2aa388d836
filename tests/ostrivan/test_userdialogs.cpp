// What a user meets through the system's own dialogs and the keyboard: the
// only tests that run the real open, save, folder and input dialogs (answered
// from a second thread), and forms worked by keys alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit4.h"
#include "Unit7.h"
#include "list_text.h"
#include "program_test.h"
#include "tree_text.h"

namespace {

using testsupport::ImageBuilder;
using testsupport::ScratchFolder;

ImageBuilder SampleImage() {
  ImageBuilder b;
  b.AddRoot();
  b.AddDir(300, 1, "etc");
  b.AddFile(301, 300, "hosts", "127.0.0.1\n");
  b.AddFile(305, 1, "a.txt", "aaa");
  return b;
}

bool MakeFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h != INVALID_HANDLE_VALUE && CloseHandle(h);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class UserDialogs : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Modified = 0;
  }
  std::vector<AskedDialog> Boxes() {
    std::vector<AskedDialog> out;
    for (const AskedDialog& a : dialogs_.Asked())
      if (a.kind == cl::DialogKind::MessageBox) out.push_back(a);
    return out;
  }
  ScratchFolder host_;
};

// The commonest thing a user does: a second image whose path is shorter than
// the first's. The dialog starts at the earlier name and must not hand back
// what is left of it.
TEST_F(UserDialogs, OpenDialogGivesTheShorterPathAfterALongerOne) {
  const std::string longer = NewPath("a-rather-longer-name-rebuilt1.img"), shorter = NewPath("b.img");
  ASSERT_TRUE(SampleImage().WriteTo(longer));
  ASSERT_TRUE(SampleImage().WriteTo(shorter));
  dialogs_.realKinds = {cl::DialogKind::OpenFile};
  for (const std::string& path : {longer, shorter, longer}) {
    SCOPED_TRACE(path);
    {
      RealDialogAnswer answer({path});
      Form1->ToolButton10->Click();
      WaitForWorkers();
      EXPECT_EQ(answer.Typed(), 1);
    }
    EXPECT_EQ(Form1->OpenDialog1.Files, std::vector<std::string>{path});
    EXPECT_EQ(Form1->Edit1.Text(), path);
    EXPECT_EQ(Form1->Edit2.Text(), "/");
    EXPECT_TRUE(Boxes().empty());
  }
}

// The add-files dialog takes several files: one file after a longer one is
// still one file, and several are the folder's.
TEST_F(UserDialogs, AddFilesDialogTellsOneFileFromSeveral) {
  Open(SampleImage());
  ShowFolder(FindNode("/etc"), Form1->ListView1);
  const std::string longer = host_.File("a-rather-longer-host-file.txt"), b = host_.File("b.txt"),
                    c = host_.File("c.txt");
  for (const std::string& f : {longer, b, c}) ASSERT_TRUE(MakeFile(f));
  dialogs_.realKinds = {cl::DialogKind::OpenFile};
  struct Case {
    const char* name;
    std::vector<std::string> typed, files;
  } cases[] = {{"a longer one", {longer}, {longer}},
               {"a shorter one after it", {b}, {b}},
               {"two, typed in their folder", {host_.Path(), "\"c.txt\" \"b.txt\""}, {b, c}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    {
      RealDialogAnswer answer(k.typed);
      Form1->addfileokClick();
      WaitForWorkers();
      EXPECT_EQ(answer.Typed(), static_cast<int>(k.typed.size()));
    }
    std::vector<std::string> files = Form1->OpenDialog2.Files;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, k.files);
  }
  EXPECT_NE(FindNode("/etc/c.txt"), nullptr);
}

// The rebuild's save dialog adds "img" to a name without extension, and the
// extraction's folder chooser gives the folder the user went to.
TEST_F(UserDialogs, SaveDialogAndFolderChooserGiveWhatTheUserChose) {
  Open(SampleImage());
  dialogs_.realKinds = {cl::DialogKind::SaveFile, cl::DialogKind::BrowseFolder};
  const std::string out = host_.File("rebuilt");
  dialogs_.QueueModal(11);
  {
    RealDialogAnswer answer({out});
    Form1->ToolButton5->Click();
    WaitForWorkers();
  }
  EXPECT_EQ(Form1->SaveDialog1.FileName, out + ".img");
  EXPECT_TRUE(Exists(out + ".img"));

  // The chooser shows the current drive, which the save dialog moved to the
  // folder chosen there. The user's folder lies on the system drive, which
  // is the same wherever the tests run.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  ScratchFolder dest("C:\\");
  std::string folder = dest.Path();
  folder.pop_back();
  {
    RealDialogAnswer answer({folder});
    Form1->outfileallokClick();
    WaitForWorkers();
    EXPECT_EQ(answer.Typed(), 1);
  }
  EXPECT_TRUE(Exists(dest.File("a.txt")) || Exists(dest.File("etc")));

  EXPECT_TRUE(Boxes().empty());
}

// The storage dialog by keys alone: from the detected kind one down, into the
// marker group, one down, and Enter.
TEST_F(UserDialogs, StorageDialogWorksByKeysAlone) {
  Open(SampleImage());
  ASSERT_EQ(DetectedEccKind, 0);
  ASSERT_EQ(InputTagsOffset, 2048u);
  dialogs_.realForms.push_back(Form7);
  {
    KeyInModalLoop keys(*Form7, {VK_DOWN, VK_TAB, VK_DOWN, VK_RETURN});
    Form1->ToolButton5->Click();  // the save dialog is then cancelled
    EXPECT_EQ(Form7->ModalResult, 12);
  }
  EXPECT_EQ(OutputEccKind, 1);
  EXPECT_EQ(OutputTagsOffset, 2050u);
}

// Renaming through the real input box, ended by the Enter key.
TEST_F(UserDialogs, RenameEndedByEnterRenames) {
  Open(SampleImage());
  ShowFolder(FindNode("/"), Form1->ListView1);
  std::vector<std::string> names = ListCaptions();
  auto at = std::find(names.begin(), names.end(), "a.txt");
  ASSERT_NE(at, names.end());
  Form1->ListView1.SetItemIndex(static_cast<int>(at - names.begin()));
  dialogs_.realKinds = {cl::DialogKind::InputBox};
  {
    RealDialogAnswer answer({"renamed.txt"}, RealDialogAnswer::kEnterKey);
    Form1->N6Click();
    EXPECT_EQ(answer.Typed(), 1);
  }
  EXPECT_NE(FindNode("/renamed.txt"), nullptr);
  EXPECT_EQ(FindNode("/a.txt"), nullptr);
  EXPECT_EQ(Modified, 1);
}

}  // namespace
