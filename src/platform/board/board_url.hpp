// The board's address as the player or the build gives it: http or https,
// a host, an optional port and path; nothing that could smuggle a second
// request or a login (spaces, control characters, quotes, user@).
#pragma once

#include <optional>
#include <string>

namespace qwel::board {

// Why url is not a board's address; nothing when it is one.
std::optional<std::string> boardUrlProblem(const std::string& url);

// The name under which a board's state is kept (a folder, or a key prefix):
// readable and short, and apart for every address.
std::string folderNameFor(const std::string& boardUrl);

}  // namespace qwel::board
