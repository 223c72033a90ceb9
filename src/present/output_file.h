// Output files that are whole or not there: what every program writes (laia-run's screenshot,
// text grid, game record, transcript and checkpoints, laia-gif's PNG, the contact sheet, the
// window's replay) goes to a new file beside the target, which takes the target's place only
// once it is complete. The target is never truncated, never replaced by a half-written file
// and never removed.
//
// The target must be a new name or a regular file; a symbolic link is followed to the file it
// names, and the link stays. Anything else (a device, a FIFO, a socket, a folder, a link to
// one or to nothing) is refused: a new file renamed over it would replace it. CheckTarget
// says so before a program starts its work; the file is checked again when it is put in place.
//
// Every write is checked, and so are the last flush and the close: the first failure is kept
// in error() and makes Commit() fail. A hidden new file (OutputFile) is removed whenever the
// output fails, and by RemoveNewFilesOnSignals' handler when the program is stopped. A replay
// being recorded (OutputFile::Recording) is written to FILE.recording instead, which is kept
// when anything fails, so what was recorded is never lost.
//
// Names are UTF-8 everywhere; on Windows they are handed to the system's wide calls.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace laia::present {

// Why `target` cannot be written as an output, or "" when it can: "not a regular file (a
// FIFO)", "a symbolic link to nothing that can be written (...)", "'DIR' is not a folder".
std::string CheckTarget(const std::string& target);

class OutputFile {
 public:
  // Creates the hidden new file for `target`; ok() says whether that worked, error() why not.
  explicit OutputFile(const std::string& target);

  // A replay recorded as it is played, in `target`.recording beside the file the target names.
  // A leftover one holding anything is first moved aside to the next free
  // `target`.recording.N, and `*movedTo` names it; an empty one is replaced.
  static OutputFile Recording(const std::string& target, std::string* movedTo);

  ~OutputFile();  // a hidden new file is removed unless Commit() put it in place
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool ok() const { return stream_ != nullptr && error_.empty(); }
  std::FILE* stream() const { return stream_; }  // the new file, open for writing

  // Appends `bytes`; false, with error() set, once any write has failed.
  bool Write(std::string_view bytes);
  // Hands what is written so far to the system (the recording, after each token).
  bool Flush();

  // Finishes the new file and renames it over the target. False, with error() set, when
  // writing, closing or renaming failed: the hidden new file is then removed, a recording kept.
  bool Commit();

  // Gives up: removes a hidden new file (a recording stays), leaves the target as it was.
  void Abandon();

  // Why the file cannot be written, in the system's words where it has them: "not a regular
  // file (a device)", "cannot create a new file in 'DIR': Permission denied", "No space left
  // on device", ...
  const std::string& error() const { return error_; }
  const std::string& target() const { return target_; }
  const std::string& newPath() const { return newPath_; }  // where it is being written

 private:
  OutputFile() = default;
  void Fail(const std::string& why);

  std::string target_;     // as given, for messages
  std::string finalPath_;  // the file that is replaced: the target, or the file its link names
  std::string newPath_;    // the new file beside it
  bool keep_ = false;      // a recording: kept whatever happens
  int slot_ = -1;          // in the list of new files to remove on a signal
  std::FILE* stream_ = nullptr;
  std::string error_;
};

// Writes `contents` as the whole of `target` through an OutputFile. False, with the reason in
// `*error` when given, when it could not.
bool WriteOutput(const std::string& target, std::string_view contents, std::string* error);

// On SIGINT and SIGTERM (and SIGHUP where there is one), removes every hidden new file still
// open, then ends the program by that signal as it would have ended without the handler.
void RemoveNewFilesOnSignals();
// Removes every hidden new file still open (before a program ends without its destructors).
void RemoveNewFiles();
// Forgets the hidden new files this process knows of without removing them: for a copy of
// the process (fork), whose parent still owns them.
void ForgetNewFiles();

}  // namespace laia::present
