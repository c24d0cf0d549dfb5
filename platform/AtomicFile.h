#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tiravel {

// Replaces `file` with `contents` so that a reader sees either the old file or the new one, never a part:
// write a temporary file beside it, fsync it, rename it over the old one, fsync the folder. Missing folders
// are created. `mode` is the permission of the new file. Returns an error text on failure.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& file, const std::string& contents,
                                               mode_t mode = 0644);

// Moves a file that does not parse out of the way, beside itself as NAME.corrupt-DATE (DATE in UTC,
// 20261223T221500Z, with "-2", "-3"... when that name is taken), so a fresh file can be written without
// losing what the old one held, and logs where it went: "The WHAT FILE does not parse (REASON); kept as
// COPY". Returns the copy, or nothing (after logging why) when it could not be moved.
std::optional<std::filesystem::path> KeepCorruptCopy(const std::filesystem::path& file, std::string_view what,
                                                     std::string_view reason);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

}  // namespace tiravel
