// Unpacking the web application carried in the executable into appDir.
// Unpacking only adds: a file that is there already stays, except the start
// page, which a page with a higher build replaces, and which is replaced
// whatever its build when it is no page to trust: cut off (no "</html>"), or
// neither the carried page itself nor signed by the product's key. Each file
// is unpacked on its own: a failure costs that file only. A folder standing
// where a file goes is removed when empty, else moved aside (".moved"), with
// a log line. The first failure is returned; every later one is logged here
// as "assets: %v". An archive with a name that leads outside appDir writes
// nothing.
#pragma once

#include <string>
#include <string_view>

#include "install/page_signature.h"
#include "sys/error.h"
#include "sys/files.h"

namespace tovira {

// Unpacks the archive carried in this executable into appDir. Called at
// every start (after the single-instance guard) and by the
// self-installation; both log an error and carry on.
MaybeError extractAssets(const std::string& appDir);

// The same over any archive in memory, judging an installed start page with
// signedByProduct (empty: no page from outside is trusted).
MaybeError extractArchive(std::string_view archive, const std::string& appDir,
                          const FileOps& files = systemFileOps(),
                          const PageSignatureCheck& signedByProduct = productPageCheck());

// The start page as the archive carries it: the page a failed update falls
// back to when nothing else is left.
MaybeError startPageOf(std::string_view archive, std::string& page);
// The same from the archive carried in this executable.
MaybeError carriedStartPage(std::string& page);

// The folder the web view serves the start page from: appDir while it holds
// a readable start page. When it cannot (a folder that cannot be written, a
// full disk) the carried files are unpacked into fallbackDir (a folder under
// the user's temporary folder) and that folder is given, with a log line
// saying so; the page on screen must not depend on one folder.
std::string startPageFolder(std::string_view archive, const std::string& appDir, const std::string& fallbackDir,
                            const FileOps& files = systemFileOps());

// Where an entry goes: appDir joined with its name. An error, and no path,
// for a name that would land outside appDir (absolute, with a drive, a
// ".." that climbs out) or that the file system would read as something
// else (a ":" naming a stream or a drive, a NUL).
MaybeError assetTarget(const std::string& appDir, std::string_view name, std::string& target);

// The archive's bytes as the executable carries them, read in place
// (asset_archive_win.cpp; asset_archive_posix.cpp: the native build carries
// none).
MaybeError embeddedAssetArchive(std::string_view& out);

}  // namespace tovira
