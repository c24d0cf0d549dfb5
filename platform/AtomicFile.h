#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tiravel {

// Replaces `file` with `contents` so that a reader sees either the old file or the new one, never a part:
// write a temporary file beside it, fsync it, rename it over the old one, fsync the folder. Missing folders
// are created. `mode` is the permission of the new file. Returns an error text on failure.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& file, const std::string& contents,
                                               mode_t mode = 0644);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

}  // namespace tiravel
