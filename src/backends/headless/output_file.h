// Output files that are whole or not there: what the runner and the picture tools write (a
// screenshot, the text grid, the game record, the transcript, a PNG, the contact sheet) goes
// to a new file beside the target, which takes the target's place only once it is complete.
// The target is never truncated, never replaced by a half-written file and never removed:
// when anything fails, only the new file is removed.
//
// The target must be a new name or a regular file; a symbolic link is followed to the file it
// names, and the link stays. Anything else (a device, a FIFO, a folder, a link to one or to
// nothing) is refused: a new file renamed over it would replace it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace laia::headless {

class OutputFile {
 public:
  // Creates the new file for `target`; ok() says whether that worked, error() why not.
  explicit OutputFile(const std::string& target);
  ~OutputFile();  // removes the new file unless Commit() put it in place
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool ok() const { return stream_ != nullptr; }
  std::FILE* stream() const { return stream_; }  // the new file, open for writing

  // Finishes the new file and renames it over the target. False, with error() set and the new
  // file removed, when writing, closing or renaming failed.
  bool Commit();

  // Gives up: removes the new file, leaves the target as it was.
  void Abandon();

  // Why the file cannot be written, in the system's words where it has them: "not a regular
  // file", "cannot create a new file in 'DIR': Permission denied", "File too large", ...
  const std::string& error() const { return error_; }

 private:
  std::string target_;     // as given, for messages
  std::string finalPath_;  // the file that is replaced: the target, or the file its link names
  std::string newPath_;    // the new file beside it
  std::FILE* stream_ = nullptr;
  std::string error_;
};

// Writes `contents` as the whole of `target` through an OutputFile. False, with the reason in
// `*error` when given, when it could not.
bool WriteOutput(const std::string& target, std::string_view contents, std::string* error);

}  // namespace laia::headless
