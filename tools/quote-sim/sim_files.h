// Server files served from a folder: their sizes and MD5 digests for the
// file-information request, their bytes for the chunk requests.
#pragma once
#include <string>

// The file `name` (a "/"-separated name below dir, no ".." part) whole into
// *out; false when dir is empty, the name leaves the folder, or the file is
// not there.
bool SimReadServedFile(const std::string& dir, const std::string& name, std::string* out);
// A file name the server takes from a request: "/"-separated parts of
// letters, digits and "_", "-", ".", "#", none of them empty, "." or "..".
bool SimServedNameOk(const std::string& name);
// Lower-case MD5 text of data.
std::string SimMd5Text(const std::string& data);
