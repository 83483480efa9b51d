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
#include <string_view>

#include "host/high_score.h"

namespace gorimon {

class PageHighScore : public HighScoreStore {
 public:
  // What the storage holds now: nullopt when nothing (or it cannot be read).
  using Read = std::function<std::optional<std::string>()>;
  // Stores the text; false when the browser refuses.
  using Write = std::function<bool(const std::string&)>;

  // `keepBest` stores the recording of the game that set the best score.
  PageHighScore(Read read, Write write, std::ostream& warnings, Write keepBest = {});
  int load() override;
  bool save(int score) override;
  void keepBestWith(std::function<std::string()> recording) override { bestRecording_ = std::move(recording); }
  void keepLast(std::string_view) override {}  // the page keeps its best game only

 private:
  Read read_;
  Write write_;
  Write keepBest_;
  std::function<std::string()> bestRecording_;
  std::ostream& warnings_;
  int stored_ = 0;  // what the storage is known to hold, no score counting as 0
  bool warned_ = false;
};

}  // namespace gorimon
