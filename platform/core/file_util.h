// Whole-file reads and atomic writes. Every file the user would miss is
// written through WriteFileAtomic: a temporary next to it, flushed, then
// renamed over the old one, so a failed write never leaves a half file.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// True for a file the user made read-only (a regular file without any write
// permission, or one this process may not write): the settings writers leave
// it as it is and report a failed write, as a read-only file refuses a write.
bool IsReadOnlyFile(const std::string& winPath);
// Reads at most maxBytes of the file; false when it cannot be opened.
bool ReadWholeFile(const std::string& winPath, std::string* out, std::size_t maxBytes = (std::size_t)1 << 30);
// Writes data to path atomically, creating missing folders. False (and the
// old file untouched) on any failure.
bool WriteFileAtomic(const std::string& winPath, std::string_view data);

// The same write with the flush to disk left to the writer thread: the data
// goes into the temporary at once (false, and nothing changes, when it cannot
// be created or written); the writer thread then syncs it and renames it over
// the old file, which stays whole until then. From the return on,
// ReadWholeFile of this process reads the new content. A later write of the
// same path replaces one whose turn has not come yet. Readers that open the
// file by other means call FlushAtomicWrites first. Any thread.
bool WriteFileAtomicLater(const std::string& winPath, std::string_view data);
// Waits until every write handed to the writer thread so far is in place.
// False when any of them failed (its old file stays) since the last call;
// failed (when given) then gets the paths of those files, each once, in the
// order they failed (else it is emptied). Any thread; the program calls it
// before it reads files the login wrote and at its exit.
bool FlushAtomicWrites(std::vector<std::string>* failed = nullptr);
// How many times the calling thread synced a file or a folder to disk: the
// UI thread's count stays put through the writes it hands to the writer.
unsigned FileSyncsOfThisThread();
// The errno of the last atomic write (WriteFileAtomic, CAtomicFile; the part
// done on the calling thread of a later write) of this thread that failed,
// and the file it was for (resolved); 0 and empty after a synced write that
// succeeded.
int LastAtomicWriteError();
std::string LastAtomicWriteFailurePath();
// Forgets the last failure (a task that reports its own failures starts).
void ClearLastAtomicWriteError();
// True for an error that says the disk cannot take more: a full disk
// (ENOSPC), the user's quota (EDQUOT), or the file size limit (EFBIG).
bool IsDiskFullError(int err);
// Writes handed to the writer thread and not yet in place.
int PendingAtomicWrites();
// Waits until a write of this file handed to the writer thread is in place
// (or failed): for a reader that opens the file by other means than
// ReadWholeFile. Returns at once when none is pending.
void WaitForAtomicWrite(const std::string& winPath);
// Before a file is removed: a write of it still queued for the writer thread
// is dropped (it would bring the file back), one in progress is waited for.
void DiscardAtomicWrite(const std::string& winPath);

// Keeps a file whose content its reader refused: renamed to the first free
// name of path.bad, path.bad1 ... path.bad99 beside it (after the name as
// the disk spells it). Returns the new path (a real one), empty when no free
// name was left or the rename failed (the file then stays where it is).
std::string MoveFileAside(const std::string& winPath);
// True for the name of a temporary the atomic writes make (".<name>.tmp-"
// and six letters or digits): one left behind by a write that never ended.
bool IsAtomicWriteTemporary(const std::string& name);
// Removes the temporaries of atomic writes that a killed run left in the
// folder and its sub-folders (depth levels below it; links are not followed,
// no other file is touched; the writer thread's own are kept). Only for a
// folder no other running copy writes to, at the start before this process
// writes there. Returns how many were removed. Any thread.
int RemoveStaleAtomicTemporaries(const std::string& winFolder, int depth);

// A file written in pieces and committed at the end: nothing replaces the
// target until Commit() succeeds; the temporary is removed when the object
// dies uncommitted.
class CAtomicFile {
public:
  CAtomicFile() = default;
  ~CAtomicFile();
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;
  bool Open(const std::string& winPath);   // creates missing folders
  bool Write(const void* data, std::size_t len);   // false once any write failed
  bool Commit();                            // flush, fsync, rename; false on any failure
  // Hands the written temporary to the writer thread (WriteFileAtomicLater);
  // false when a write failed (the old file stays).
  bool CommitLater();
  // The permissions the file gets (instead of the old file's); false when
  // not open.
  bool SetMode(unsigned mode);
  void Abort();
  bool IsOpen() const { return m_fd >= 0; }
  // The temporary being written (empty when none): a caller that keeps the
  // new file open opens it by this name before CommitLater, and its handle
  // then reaches the file the rename puts in place.
  const std::string& TempPath() const { return m_temp; }

private:
  int m_fd = -1;
  bool m_failed = false;
  std::string m_target, m_temp;
};
