// Replacing a file so that readers and crashes see either the old or the new
// content, never a mix: the bytes go to a temporary file beside the target,
// reach the disk, and the temporary file is renamed over the target.
#pragma once

#include <string>
#include <string_view>

// A file this creates gets mode 0600 (it holds secrets); an existing file keeps
// its permission bits, as overwriting it in place would. A symbolic link is
// followed, so the file it points to is replaced and the link stays.
//
// On failure the old file is left exactly as it was and no temporary file stays
// behind: EFCreateError when the file cannot be created or replaced (no such
// folder, a folder in the way, no permission, an existing file whose owner may
// not write it), EFileError when writing the bytes fails (disk full).
void WriteFileAtomically(const std::string& fileName, std::string_view bytes);
