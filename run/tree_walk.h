// The walk over an object list and the folders below it, shared by the decryption run, the key
// search and the dry run; what is done with what it finds is the visitor's.
//
// Entries are taken in list order: a file entry goes to the visitor as listed, a folder entry is
// walked depth first in the order the file system lists it. An entry that is itself a link is
// followed only when it belongs to the user running the program or to the administrator; another
// user's is handed to LinkNotFollowed instead, and an entry that is no link is opened through its
// folder without following one, so none can be swapped in after that look.
// Inside a listed folder every step goes through open folder handles: sub-folders are opened
// relative to their parent and never through a link, so a folder swapped for a link during the
// walk steers nothing, and paths of any length work. Links met while walking are neither followed
// nor handed on, nor are FIFOs, sockets or devices; kernel pseudo file systems are not entered,
// and another volume only when it is of a kind walked by default. A tree deeper than the
// open-handle budget is still walked in full: the outermost folders are let go (their remaining
// entries kept in memory) and reopened level by level, each checked to be the folder walked
// before. The abort request is tested before each list entry, after opening each folder and
// before each further entry of a folder. Every call to the visitor comes from the walking thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "run/abort_request.h"
#include "run/handle_shares.h"

// A file handed on: the open folder that holds it, its name there, the full path that messages
// show, and whether its name is to be opened following a link (a list entry that is a link of
// the user's own or the administrator's) and whether it was listed itself.
struct TWalkFile {
  const std::shared_ptr<platform::Folder>& folder;
  const std::string& name;
  const std::string& path;
  bool follow_link = false;  // a listed entry that is a link of the running user (or root)
  bool listed = false;       // a file of the object list, not one found in a walked folder
};

class TWalkVisitor {
 public:
  virtual ~TWalkVisitor() = default;
  // Whether a file of this name (without its folder), found while walking, is to be handed on.
  // Only such files are, and only for them is a folder that was let go opened again.
  virtual bool Wants(std::string_view name) = 0;
  virtual void FileFound(const TWalkFile& file) = 0;
  // A regular file whose name has the form of the temporaries a replacement file takes its name
  // through (platform/temporary_name.h): one a run stopped hard may have left.
  virtual void TemporaryFound(const TWalkFile& /*file*/) {}
  // A folder about to be opened, its path ending in the separator.
  virtual void FolderEntered(const std::string& /*folder*/) {}
  // After every directory entry of a folder, whatever it was.
  virtual void EntryDone() {}
  // After every entry of the object list.
  virtual void ObjectDone() {}
  // A folder, or the rest of one, that could not be walked, with the system's reason.
  virtual void FolderNotWalked(const std::string& /*folder*/, const std::string& /*reason*/) {}
  // The process has no handle left: returns once others may have been let go (true: the walk
  // tries again), or false when nothing could let one go (the folder is then not walked).
  virtual bool WaitForHandle() { return false; }
  // A list entry that is a symbolic link of another user (platform::Folder::ForeignLinkTarget),
  // not followed, and where it leads.
  virtual void LinkNotFollowed(const std::string& /*entry*/, const std::string& /*target*/) {}
};

class TTreeWalk {
 public:
  // `handle_share`: this walk holds at most that part of the folder handles a walk may hold
  // (1: all of them), so that a second walk beside it leaves the first its own.
  TTreeWalk(TWalkVisitor& visitor, const TAbortRequest& abort, std::size_t handle_share = 1);
  ~TTreeWalk();
  TTreeWalk(const TTreeWalk&) = delete;
  TTreeWalk& operator=(const TTreeWalk&) = delete;

  // Walks the object list; entries that are blank (characters up to the space only) or name
  // nothing are skipped.
  void WalkObjects(const std::vector<std::string>& objects);
  // Walks one folder (with or without a trailing separator) and every folder below it.
  void WalkFolder(const std::string& folder);
  // How many folders the walk holds open at most (two handles each); by default its share of
  // the open-file limit (handle_shares.h).
  void SetFolderBudget(std::size_t folders) { budget_ = folders; }

 private:
  struct Level;
  void WalkEntry(const std::string& entry);
  void WalkOpened(const std::string& folder, platform::Expected<platform::Folder> opened);
  void ScanLevel(Level& level);
  bool Next(Level& level, std::string& name, platform::EntryKind& kind);
  std::optional<platform::Folder> OpenSubFolder(Level& parent, const std::string& name);
  void ReleaseOutermost();
  bool Reopen(Level& level);

  TWalkVisitor& visitor_;
  const TAbortRequest& abort_;
  // The walk's current branch, outermost first, and the full path of the deepest folder.
  std::vector<Level*> levels_;
  std::string path_;
  std::string root_;
  // The folders it holds open at most: its share of what the open-file limit leaves to walks (the
  // run sets its own with SetFolderBudget).
  std::size_t budget_;
};
