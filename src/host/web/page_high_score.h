// The page's high score, kept in the browser's storage (localStorage) by
// the rules of the high-score file: a missing value starts from 0; a value
// that is no score starts from 0 with one warning and stays until a real
// score beats 0; a save never lowers what another page of the game stored
// meanwhile; a storage that refuses to write costs only the saving, with
// one warning.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "host/high_score.h"

namespace gorimon {

class PageHighScore : public HighScoreStore {
 public:
  // What the storage holds now: nullopt when nothing (or it cannot be read).
  using Read = std::function<std::optional<std::string>()>;
  // Stores the text; false when the browser refuses.
  using Write = std::function<bool(const std::string&)>;

  PageHighScore(Read read, Write write, std::ostream& warnings);
  int load() override;
  bool save(int score) override;

 private:
  Read read_;
  Write write_;
  std::ostream& warnings_;
  int stored_ = 0;  // what the storage is known to hold, no score counting as 0
  bool warned_ = false;
};

}  // namespace gorimon
