// `gorimon --submit URL [N]`: the hall of fame's entry N sent to a board
// server, which proves its score by replaying it (README, "The hall of
// fame server").
#pragma once

#include "host/options.h"

namespace gorimon {

// 0 when the board took it (its proven score and rank said on standard
// output); 1 with the board's own message, or why it could not be reached.
int SubmitToBoard(const Options& options);

}  // namespace gorimon
